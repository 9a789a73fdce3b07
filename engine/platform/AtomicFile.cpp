/*
 * Writes files by filling and syncing a temporary in the target's own folder, then moving it to
 * the final name in one step. Both ways of writing share the temporary's creation and differ in
 * the last step: a rename replaces an existing file, a hard link refuses to. The temporary must be
 * on the same file system as the target, which its place beside it provides, since neither rename
 * nor link crosses file systems. Leftovers are recognized by their name pattern and removed by
 * age.
 */
#include "engine/platform/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempSuffix = 6;  // mkostemp's XXXXXX
constexpr auto kStaleAfter = std::chrono::minutes(10);

// Callers may pass no string, and the reason is then dropped.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// write may accept only part of the data, so the loop advances by what was taken: of 10 bytes with
// 4 written, the next call starts at offset 4 with 6 left. Empty data succeeds without a call.
bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t off = 0;
  while (off < data.size()) {
    const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// The synced temporary of `path` holding `data`; empty (and `error` set) on failure, with nothing left behind.
std::string WriteTemporary(const std::string& path, std::span<const uint8_t> data, std::string* error) {
  std::string tmp = path + std::string(kTempMark) + std::string(kTempSuffix, 'X');
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    SetError(error, "cannot create a temporary beside " + path + ": " + std::strerror(err));
    // Building the message may change errno, so it is put back for callers that read it, as
    // Gallery does.
    errno = err;
    return {};
  }
  // Names the first step that failed. Later steps are skipped, and the sync comes last so that it
  // covers both content and mode. mkostemp creates the file as 0600, hence the chmod.
  const char* step = nullptr;
  if (!WriteAll(fd, data))
    step = "write";
  else if (::fchmod(fd, 0644) != 0)
    step = "chmod";
  else if (::fsync(fd) != 0)
    step = "fsync";
  int err = errno;
  // The descriptor is closed in every case, but a close error is reported only when no earlier
  // step failed.
  if (::close(fd) != 0 && !step) step = "close", err = errno;
  if (step) {
    ::unlink(tmp.c_str());
    SetError(error, std::string(step) + " of a temporary beside " + path + " failed: " + std::strerror(err));
    errno = err;
    return {};
  }
  return tmp;
}

// Syncing the folder makes the new name itself durable. This is best effort: a folder that cannot
// be opened is skipped, and the write still counts as done.
void SyncFolder(const std::string& path) {
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool AtomicFile::Write(const std::string& path, std::span<const uint8_t> data, std::string* error) {
  const std::string tmp = WriteTemporary(path, data, error);
  if (tmp.empty()) return false;
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    SetError(error, "cannot rename a temporary to " + path + ": " + std::strerror(err));
    errno = err;
    return false;
  }
  SyncFolder(path);
  return true;
}

bool AtomicFile::Write(const std::string& path, std::string_view data, std::string* error) {
  return Write(path, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), error);
}

bool AtomicFile::WriteNew(const std::string& path, std::span<const uint8_t> data, std::string* error, bool* exists) {
  if (exists) *exists = false;
  const std::string tmp = WriteTemporary(path, data, error);
  if (tmp.empty()) return false;
  // A hard link fails on a taken name; the whole file appears under it at once.
  const int rc = ::link(tmp.c_str(), path.c_str());
  // Kept before the unlink, which removes the temporary name whether the link worked or not and
  // may change errno.
  const int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0) {
    if (err == EEXIST && exists) *exists = true;
    SetError(error, "cannot create " + path + ": " + std::strerror(err));
    errno = err;
    return false;
  }
  SyncFolder(path);
  return true;
}

bool AtomicFile::Copy(const std::string& from, const std::string& to, std::string* error) {
  std::ifstream in(from, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A failed open sets failbit without eofbit, so a source that cannot be opened returns here,
  // before the target is touched.
  if (!in && !in.eof()) {
    SetError(error, "cannot read " + from);
    return false;
  }
  return Write(to, bytes, error);
}

bool AtomicFile::IsTemporaryName(std::string_view name, std::string_view of) {
  // The extra 1 demands at least one character before the mark. In "a.tmp-Ab12Cd", 12 long, the
  // mark starts at 12 - 6 - 5 = 1 and the target name is "a".
  if (name.size() < kTempMark.size() + kTempSuffix + 1) return false;
  const size_t mark = name.size() - kTempSuffix - kTempMark.size();
  if (name.substr(mark, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempSuffix))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return of.empty() || name.substr(0, mark) == of;
}

int AtomicFile::RemoveStaleTemporaries(const std::string& folder, std::string_view of) {
  int removed = 0;
  std::error_code ec;
  // ec belongs to the scan alone; the calls on single entries use their own codes, so trouble with
  // one file does not end the loop. An unreadable folder gives 0.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryName(it->path().filename().string(), of)) continue;
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    // A recent one may be another running process's save between its write and its rename.
    const auto written = it->last_write_time(typeEc);
    // A file whose time cannot be read is kept. So is one dated in the future, as its negative age
    // is below the limit.
    if (typeEc || fs::file_time_type::clock::now() - written < kStaleAfter) continue;
    std::error_code removeEc;
    if (fs::remove(it->path(), removeEc)) ++removed;
  }
  return removed;
}

}  // namespace engine
