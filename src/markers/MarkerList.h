#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// One image marker of the marker list file "markers.json".
struct MarkerListEntry {
  std::string modelURI;
  std::string markerURI;
  float physicalWidthSize = 0;  // metres, above 0
  size_t element = 0;           // index in the file's array
};

// Reads the marker list's text: a JSON array of objects with "modelURI", "markerURI" and "physicalWidthSize".
// The user writes this file, so nothing in it is trusted: the text and the number of entries are capped, and a
// bad element is refused with a warning naming its index and the reason while the others are still read.
class MarkerList {
 public:
  static constexpr size_t kMaxFileBytes = 1 << 20;
  static constexpr size_t kMaxEntries = 256;

  // Throws std::runtime_error when the text is too long, is not JSON, or its root is not an array.
  static std::vector<MarkerListEntry> Parse(std::string_view text);
  // UTF-8 text of the file's bytes: a UTF-8 byte-order mark is dropped, a UTF-16 one selects UTF-16.
  static std::string DecodeText(std::string_view bytes);
  // The path part of "file:/PATH" (PATH not empty, one line), else none.
  static std::optional<std::string> FilePart(const std::string& markerURI);
  // "https://" followed by at least one character on one line.
  static bool IsHttps(const std::string& uri);
};

}  // namespace quillora
