/*
 * Turns the bytes of a marker list into checked entries and classifies marker URIs. Parse does no
 * decoding itself, so file bytes go through DecodeText first and the resulting UTF-8 text into
 * Parse. Faults of the whole text throw, while a fault of one element costs only that element and
 * logs a warning. FilePart and IsHttps are separate prefix tests that Parse does not apply to the
 * URIs it returns.
 */
#include "src/markers/MarkerList.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/platform/JsonReader.h"

namespace quillora {

namespace {

using nlohmann::json;

// A scalar read as text; objects, arrays and null cannot be.
std::optional<std::string> AsText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "True" : "False");
  // The number is written back as JSON, so 12 is accepted as the text "12".
  if (v.is_number()) return v.dump();
  return std::nullopt;
}

// A number, or a string holding one in invariant format (surrounding blanks allowed).
std::optional<double> AsNumber(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.get_ref<const std::string&>();
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  // An empty or all-blank string has no first character to keep. Otherwise e is the index of the
  // last one, so " 0.2 " gives b = 1, e = 3 and a length of 3.
  if (b == std::string::npos) return std::nullopt;
  std::string trimmed = s.substr(b, e - b + 1);
  // This filter keeps out the hexadecimal, "inf" and "nan" forms that strtod accepts. "1e999"
  // still gets through as infinity, so callers must test for a finite value.
  if (trimmed.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  // strtod follows the C locale, which the app never changes: a point is the decimal separator.
  double d = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
  return d;
}

// Writes one code point as one to four bytes, the lead byte carrying the top bits and each later
// byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  auto unit = [&](size_t i) {
    auto b0 = static_cast<uint8_t>(bytes[i]), b1 = static_cast<uint8_t>(bytes[i + 1]);
    return static_cast<uint32_t>(bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0));
  };
  // A unit takes two bytes, so an odd byte at the end is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t lo = unit(i + 2);
      if (lo >= 0xDC00 && lo < 0xE000) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        // Together with the loop's own step this passes both halves of the pair. For D83D DE00 the
        // sum above is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        i += 2;
        continue;
      }
    }
    // A lone surrogate becomes the replacement character, so the JSON parser sees valid UTF-8.
    AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
  }
  return out;
}

bool OneLine(std::string_view s) { return !s.empty() && s.find('\n') == std::string_view::npos; }

}  // namespace

std::string MarkerList::DecodeText(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), true);
  // Without a mark the bytes are returned unchanged and not checked for being UTF-8.
  return std::string(bytes);
}

std::optional<std::string> MarkerList::FilePart(const std::string& markerURI) {
  constexpr std::string_view prefix = "file:/";
  // compare clamps its count to the string's length, so a URI shorter than the prefix just fails
  // to match.
  if (markerURI.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  // The prefix includes the slash, so "file:/a/b.png" gives "a/b.png".
  std::string rest = markerURI.substr(prefix.size());
  if (!OneLine(rest)) return std::nullopt;
  return rest;
}

bool MarkerList::IsHttps(const std::string& uri) {
  constexpr std::string_view prefix = "https://";
  return uri.compare(0, prefix.size(), prefix) == 0 && OneLine(std::string_view(uri).substr(prefix.size()));
}

std::vector<MarkerListEntry> MarkerList::Parse(std::string_view text) {
  if (text.size() > kMaxFileBytes)
    throw std::runtime_error(
        fmt::format("the marker list is {} bytes long, more than the {} allowed", text.size(), kMaxFileBytes));
  bool tooDeep = false;
  json root = engine::JsonReader::TryParse(text, &tooDeep);
  // Tested before the general failure so that excessive depth gets its own message.
  if (tooDeep) throw std::runtime_error("the marker list is " + engine::JsonReader::TooDeepMessage());
  if (root.is_discarded()) throw std::runtime_error("the marker list is not valid JSON");
  if (!root.is_array()) throw std::runtime_error("the marker list's root is not a JSON array");

  std::vector<MarkerListEntry> entries;
  for (size_t i = 0; i < root.size(); ++i) {
    // The cap counts accepted entries, so refused elements use up no place. Testing at the top of
    // the loop means exactly 256 good elements give no warning, while with 300 the loop stops at i
    // = 256 and reports 44 ignored.
    if (entries.size() == kMaxEntries) {
      engine::Debug::LogWarning(fmt::format("Marker list: only the first {} markers are read; {} more elements ignored",
                                            kMaxEntries, root.size() - i));
      break;
    }
    const json& element = root[i];
    auto refuse = [i](std::string_view why) {
      engine::Debug::LogWarning(fmt::format("Marker list: element {} skipped: {}", i, why));
    };
    if (!element.is_object()) {
      refuse("not an object");
      continue;
    }
    std::optional<std::string> texts[2];
    const char* keys[2] = {"modelURI", "markerURI"};
    bool bad = false;
    // Stops at the first bad key, so an element gets one warning rather than two.
    for (int k = 0; k < 2 && !bad; ++k) {
      auto it = element.find(keys[k]);
      if (it == element.end()) {
        refuse(fmt::format("\"{}\" is missing", keys[k]));
        bad = true;
      } else if (!(texts[k] = AsText(*it))) {
        refuse(fmt::format("\"{}\" is not text", keys[k]));
        bad = true;
      }
    }
    if (bad) continue;
    auto width = element.find("physicalWidthSize");
    if (width == element.end()) {
      refuse("\"physicalWidthSize\" is missing");
      continue;
    }
    std::optional<double> w = AsNumber(*width);
    if (!w) {
      refuse("\"physicalWidthSize\" is not a number");
      continue;
    }
    // An infinite width would reach the platform's library as a size it cannot place.
    if (!(*w > 0) || !std::isfinite(*w) || *w > std::numeric_limits<float>::max() || !(static_cast<float>(*w) > 0)) {
      // The negated comparison above also catches NaN. The range is tested before the cast because
      // converting a double beyond float's range is undefined, and the cast value is tested again
      // because a width such as 1e-60 is above 0 as a double but becomes 0 as a float.
      refuse(fmt::format("\"physicalWidthSize\" {} is not a finite width above 0", *w));
      continue;
    }
    // The stored index is the position in the file, which differs from the position in the result
    // once an element has been skipped.
    entries.push_back({std::move(*texts[0]), std::move(*texts[1]), static_cast<float>(*w), i});
  }
  return entries;
}

}  // namespace quillora
