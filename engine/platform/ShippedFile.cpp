/*
 * Puts a shipped file at a writable path and checks it at each call: the shipped bytes are read
 * whole, compared with the copy, and written through AtomicFile only when the two differ or no
 * copy exists. The result tells which of these happened, and failures are logged as well as
 * returned.
 */
#include "engine/platform/ShippedFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

std::optional<std::vector<char>> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

ShippedFilePlacement ShippedFile::Place(const std::string& shipped, const std::string& copy) {
  const fs::path target(copy);
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::create_directories(dir, ec);
  AtomicFile::RemoveStaleTemporaries(dir.string(), target.filename().string());
  fs::remove(copy + ".part", ec);  // what earlier versions copied into

  const auto source = ReadAll(shipped);
  // An empty source counts as unreadable, so it never replaces a copy.
  if (!source || source->empty()) {
    Debug::LogErrorFormat("The shipped file {} cannot be read", shipped);
    return ShippedFilePlacement::Failed;
  }
  const bool present = fs::exists(target, ec);
  uintmax_t size = 0;
  if (present) {
    // A directory or other non-file gets size 0 and is turned down below; an empty copy also has
    // 0, and is replaced without being kept.
    size = fs::is_regular_file(target, ec) ? fs::file_size(target, ec) : 0;
    // Sizes are compared first, so a copy of another length is not read at all.
    if (!ec && size == source->size()) {
      if (const auto current = ReadAll(copy); current && *current == *source) return ShippedFilePlacement::InPlace;
    }
    if (!fs::is_regular_file(target, ec)) {
      Debug::LogErrorFormat("{} is not a file; the shipped {} is not put there", copy, shipped);
      return ShippedFilePlacement::Failed;
    }
  }
  if (present && size > 0) {
    // The differing bytes may be someone's edit: they stay beside it, under a name nothing lists.
    fs::remove(copy + ".replaced", ec);
    // The link gives the old bytes a second name without copying them. The remove before it is
    // needed because a link cannot be made over an existing name.
    fs::create_hard_link(copy, copy + ".replaced", ec);
  }
  std::string error;
  if (!AtomicFile::Write(copy, std::string_view(source->data(), source->size()), &error)) {
    Debug::LogErrorFormat("The shipped file {} cannot be put at {}: {}", shipped, copy, error);
    return ShippedFilePlacement::Failed;
  }
  if (!present) return ShippedFilePlacement::Copied;
  Debug::LogWarningFormat("{} differed from the shipped file ({} bytes, shipped {}) and was replaced{}", copy, size,
                          source->size(), size > 0 ? "; the old copy is kept as " + copy + ".replaced" : "");
  return ShippedFilePlacement::Replaced;
}

}  // namespace engine
