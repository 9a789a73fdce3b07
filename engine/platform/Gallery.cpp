#include "engine/platform/Gallery.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Debug.h"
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

  // O_EXCL: a name taken in the meantime, by us or anyone, is skipped, never overwritten.
  int fd = -1;
  fs::path target;
  for (int n = 0; n < 10000 && fd < 0; ++n) {
    target = dir / Candidate(fileName, n);
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) {
      int err = errno;
      std::string reason = "cannot create " + target.string() + ": " + std::strerror(err);
      return IsDenial(err) ? Denied(reason) : Failed(reason);
    }
  }
  if (fd < 0) return Failed("no free file name for " + std::string(fileName) + " in " + dir.string());

  size_t off = 0;
  int err = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    off += static_cast<size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    // A half-written picture is worse than none.
    ::unlink(target.c_str());
    std::string reason = "cannot write " + target.string() + ": " + std::strerror(err);
    return IsDenial(err) ? Denied(reason) : Failed(reason);
  }
  return {GallerySaveStatus::Saved, target.string(), {}};
}

}  // namespace engine
