#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Whole-or-nothing file writes: the bytes go into a temporary beside the target ("<name>.tmp-XXXXXX"), are synced,
// and only then take the target's name, and the folder is synced, so a kill or power loss at any moment leaves
// either the old file or the new one. Failures return false with a reason in `error` (and errno set) and never touch
// the target.
class AtomicFile {
 public:
  // Creates or replaces `path`.
  static bool Write(const std::string& path, std::span<const uint8_t> data, std::string* error = nullptr);
  static bool Write(const std::string& path, std::string_view data, std::string* error = nullptr);
  // Like Write into a name nobody holds yet: when `path` exists it is left alone, `exists` is set, false returned.
  static bool WriteNew(const std::string& path, std::span<const uint8_t> data, std::string* error = nullptr,
                       bool* exists = nullptr);
  // Write of the whole content of `from`.
  static bool Copy(const std::string& from, const std::string& to, std::string* error = nullptr);

  // True for a name this class gives its temporaries (of `of`, when not empty).
  static bool IsTemporaryName(std::string_view name, std::string_view of = {});
  // Removes the temporaries a killed process left in `folder` (only those of `of`, when not empty) and that nobody
  // wrote to for ten minutes, so another instance's save in flight is left alone; the count.
  static int RemoveStaleTemporaries(const std::string& folder, std::string_view of = {});
};

}  // namespace engine
