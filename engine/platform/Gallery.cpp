#include "engine/platform/Gallery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Debug.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

bool IsDenial(int err) { return err == EACCES || err == EPERM; }

GallerySaveResult Denied(std::string reason) { return {GallerySaveStatus::Denied, {}, std::move(reason)}; }

GallerySaveResult Failed(std::string reason) {
  Debug::LogErrorFormat("Gallery: image not saved: {}", reason);
  return {GallerySaveStatus::Failed, {}, std::move(reason)};
}

// Creates every missing folder of `dir`; errno of the first failure.
int MakeDirs(const fs::path& dir) {
  fs::path current;
  for (const fs::path& part : dir) {
    current /= part;
    // EEXIST is also reported for a plain file of that name, so stat has to confirm a folder.
    if (::mkdir(current.c_str(), 0755) == 0 || errno == EEXIST) {
      struct stat st {};
      if (::stat(current.c_str(), &st) != 0) return errno;
      if (!S_ISDIR(st.st_mode)) return ENOTDIR;
      continue;
    }
    return errno;
  }
  return 0;
}

// Attempt 0 is the name itself. "a.png" with 2 gives "a (2).png"; "notes" or ".notes" with 1 gets
// the number at the end, as a leading dot does not start an extension.
std::string Candidate(std::string_view fileName, int n) {
  if (n == 0) return std::string(fileName);
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || dot == 0) dot = fileName.size();
  return std::string(fileName.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(fileName.substr(dot));
}

}  // namespace

bool Gallery::IsSafeName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  // A NUL byte would end the path early in the system call, so another file than the one checked
  // would be named.
  if (name.find('\0') != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos || name == ".") return false;
  return true;
}

GallerySaveResult Gallery::SaveImageToGallery(std::span<const std::uint8_t> bytes, std::string_view album,
                                              std::string_view fileName) {
  if (!IsSafeName(fileName)) return Failed("invalid file name \"" + std::string(fileName) + "\"");
  if (!album.empty() && !IsSafeName(album)) return Failed("invalid album name \"" + std::string(album) + "\"");

  fs::path dir = Paths::picturesPath();
  if (!album.empty()) dir /= std::string(album);
  if (int err = MakeDirs(dir); err != 0) {
    std::string reason = "cannot create " + dir.string() + ": " + std::strerror(err);
    return IsDenial(err) ? Denied(reason) : Failed(reason);
  }

  // Pictures of saves killed mid-write were never shown; their temporaries go.
  AtomicFile::RemoveStaleTemporaries(dir.string());
  // The picture is written whole beside its name and linked into it: a name taken in the meantime, by us or
  // anyone, is skipped, never overwritten, and no one ever sees half a picture under it.
  for (int n = 0; n < 10000; ++n) {
    const fs::path target = dir / Candidate(fileName, n);
    bool exists = false;
    std::string error;
    if (AtomicFile::WriteNew(target.string(), bytes, &error, &exists))
      return {GallerySaveStatus::Saved, target.string(), {}};
    if (exists) continue;
    const int err = errno;
    return IsDenial(err) ? Denied(error) : Failed(error);
  }
  return Failed("no free file name for " + std::string(fileName) + " in " + dir.string());
}

}  // namespace engine
