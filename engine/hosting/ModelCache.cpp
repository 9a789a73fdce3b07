/*
 * Keeps model files encrypted in one folder, each as a secretstream header followed by sealed
 * chunks. Storing and loading derive the key in the same way and walk the data in the same chunk
 * size, which is how a load finds the boundaries a store made. A store ends with a trim that ranks
 * entries by modification time, and a successful load renews that time. The object holds just the
 * folder and the cap, so what calls share lives on disk.
 */
#include "engine/hosting/ModelCache.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/platform/Paths.h"

namespace engine::hosting {

namespace fs = std::filesystem;

namespace {
// Plain bytes per sealed chunk, and part of the file format: no chunk lengths are stored, so with
// another value existing entries longer than a chunk would fail to decrypt and be deleted by Load.
constexpr size_t kChunk = 64 * 1024;

// write may take fewer bytes than asked or be interrupted by a signal, hence the loop. After false
// a part may already be written, so the caller has to discard the file.
bool WriteAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Only letters, digits, '-' and '_' name an entry: ids come from the network.
std::string SafeName(const std::string& name) {
  // Replaces byte for byte, so "../x" becomes "___x" and stays a plain file name inside the cache
  // folder.
  std::string out;
  for (char c : name) out.push_back((std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_');
  return out.empty() ? "_" : out;
}
}  // namespace

ModelCache::ModelCache(std::string dir, uint64_t maxBytes)
    : dir_(dir.empty() ? Paths::persistentDataPath() + "/HubCache" : std::move(dir)), maxBytes_(maxBytes) {}

std::string ModelCache::PathOf(const std::string& name) const { return dir_ + "/" + SafeName(name) + ".qvc"; }

// Hashes the pass phrase with the install key as the hash key, creating the install key on first
// use. `key` needs room for the secretstream's KEYBYTES. Entries open only with the same pass
// phrase and the same install.key; if that file is lost, the existing entries can no longer be
// read.
bool ModelCache::DeriveKey(const std::string& passPhrase, unsigned char* key) const {
  if (sodium_init() < 0) return false;
  std::error_code ec;
  fs::create_directories(dir_, ec);
  ::chmod(dir_.c_str(), S_IRWXU);
  const std::string keyPath = dir_ + "/install.key";
  unsigned char installKey[crypto_generichash_KEYBYTES];
  int fd = ::open(keyPath.c_str(), O_RDONLY | O_CLOEXEC);
  bool have = false;
  if (fd >= 0) {
    have = ::read(fd, installKey, sizeof installKey) == static_cast<ssize_t>(sizeof installKey);
    ::close(fd);
  }
  if (!have) {
    randombytes_buf(installKey, sizeof installKey);
    const std::string tmp = keyPath + ".tmp";
    ::unlink(tmp.c_str());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // The key is complete and synced under its temporary name before link gives it the final one.
    // Unlike rename, link fails when the target exists, so a key that entries already depend on is
    // not replaced.
    bool ok = WriteAll(fd, installKey, sizeof installKey) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // A key written by a racing writer wins; read it back either way.
    if (!ok || ::link(tmp.c_str(), keyPath.c_str()) != 0) {
      ::unlink(tmp.c_str());
      fd = ::open(keyPath.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return false;
      have = ::read(fd, installKey, sizeof installKey) == static_cast<ssize_t>(sizeof installKey);
      ::close(fd);
      if (!have) return false;
    } else {
      ::unlink(tmp.c_str());
    }
  }
  crypto_generichash(key, crypto_secretstream_xchacha20poly1305_KEYBYTES,
                     reinterpret_cast<const unsigned char*>(passPhrase.data()), passPhrase.size(), installKey,
                     sizeof installKey);
  // A plain memset of a buffer that is not read again may be optimised away; sodium_memzero is
  // not.
  sodium_memzero(installKey, sizeof installKey);
  return true;
}

// On false an earlier entry of this name is still intact, because the final path is changed by the
// rename alone.
bool ModelCache::Store(const std::string& name, const std::vector<uint8_t>& bytes,
                       const std::string& passPhrase) const {
  unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  // Has to come before the temporary file is made, since it also creates the cache folder.
  if (!DeriveKey(passPhrase, key)) {
    Debug::LogWarning("hub cache: the install key cannot be made");
    return false;
  }
  const std::string path = PathOf(name);
  // A name of its own per writer: a second writer of the same entry must not truncate the first one's file.
  std::string tmp = path + ".XXXXXX.tmp";
  // The 4 is the length of the ".tmp" suffix behind the six X's. With that extension, unfinished
  // files are skipped by Trim and SizeOnDisk, which look for ".qvc".
  const int fd = ::mkstemps(tmp.data(), 4);
  if (fd < 0) {
    sodium_memzero(key, sizeof key);
    return false;
  }
  ::fchmod(fd, S_IRUSR | S_IWUSR);
  crypto_secretstream_xchacha20poly1305_state st;
  unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
  crypto_secretstream_xchacha20poly1305_init_push(&st, header, key);
  sodium_memzero(key, sizeof key);
  bool ok = WriteAll(fd, header, sizeof header);
  std::vector<unsigned char> out(kChunk + crypto_secretstream_xchacha20poly1305_ABYTES);
  size_t pos = 0;
  // Runs at least once, so empty input still gets a final chunk. 150,000 bytes become chunks of
  // 65,536, 65,536 and 18,928; each grows by ABYTES (17), which with the 24-byte header makes a
  // file of 150,075 bytes.
  do {
    const size_t n = std::min(kChunk, bytes.size() - pos);
    // Exactly 65,536 bytes make one chunk that is also the last, with no empty chunk after it. The
    // final tag is what lets Load notice a file cut off at a chunk boundary.
    const bool last = pos + n == bytes.size();
    unsigned long long outLen = 0;
    crypto_secretstream_xchacha20poly1305_push(&st, out.data(), &outLen, bytes.data() + pos, n, nullptr, 0,
                                               last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    ok = ok && WriteAll(fd, out.data(), static_cast<size_t>(outLen));
    pos += n;
  } while (ok && pos < bytes.size());
  ok = ok && ::fsync(fd) == 0;
  // close stands first so that the descriptor is released even when an earlier step failed; its
  // own error also counts as a failed store.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename itself survives a crash only once the folder is synced.
  if (const int dfd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  Trim(path);
  return true;
}

// Deletes the longest unused entries until the rest fits. With a cap of 100 and entries of 40
// (oldest), 50 and 30 (just stored), the total is 120; dropping the 40 leaves 80 and the loop
// stops.
void ModelCache::Trim(const std::string& keepPath) const {
  struct Entry {
    fs::path path;
    uint64_t size;
    fs::file_time_type used;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    if (e.path().extension() != ".qvc") continue;
    std::error_code sec;
    const uint64_t size = e.file_size(sec);
    const auto used = e.last_write_time(sec);
    if (sec) continue;
    entries.push_back({e.path(), size, used});
    total += size;
  }
  if (total <= maxBytes_) return;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const Entry& e : entries) {
    if (total <= maxBytes_) break;
    if (e.path == fs::path(keepPath)) continue;
    // The total falls just for a file that was really removed; after a failed delete the loop goes
    // on to the next oldest.
    if (fs::remove(e.path, ec)) total -= e.size;
  }
}

uint64_t ModelCache::SizeOnDisk() const {
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    std::error_code sec;
    if (e.path().extension() == ".qvc") total += e.file_size(sec);
  }
  return total;
}

std::optional<std::vector<uint8_t>> ModelCache::Load(const std::string& name, const std::string& passPhrase) const {
  const std::string path = PathOf(name);
  std::ifstream in(path, std::ios::binary);
  // A miss returns before the key is derived, so looking up an absent entry creates neither folder
  // nor install key.
  if (!in) return std::nullopt;
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
  // Without a key nothing is known about the file, so here the entry stays on disk.
  if (!DeriveKey(passPhrase, key)) return std::nullopt;
  auto fail = [&]() -> std::optional<std::vector<uint8_t>> {
    Debug::LogWarning("hub cache: a cached model does not decrypt and is dropped");
    ::unlink(path.c_str());
    return std::nullopt;
  };
  if (file.size() < crypto_secretstream_xchacha20poly1305_HEADERBYTES) {
    sodium_memzero(key, sizeof key);
    return fail();
  }
  crypto_secretstream_xchacha20poly1305_state st;
  const int init = crypto_secretstream_xchacha20poly1305_init_pull(&st, file.data(), key);
  sodium_memzero(key, sizeof key);
  if (init != 0) return fail();
  std::vector<uint8_t> plain;
  size_t pos = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
  // Mirrors Store: each chunk but the last has this size on disk. Opening one yields ABYTES less,
  // so a buffer of kChunk is enough.
  const size_t cipherChunk = kChunk + crypto_secretstream_xchacha20poly1305_ABYTES;
  std::vector<unsigned char> out(kChunk);
  bool final = false;
  while (pos < file.size() && !final) {
    const size_t n = std::min(cipherChunk, file.size() - pos);
    unsigned long long outLen = 0;
    unsigned char tag = 0;
    // Each pull authenticates its chunk and advances the stream state, so altered or reordered
    // chunks fail here. What was decrypted before the failure is not returned.
    if (crypto_secretstream_xchacha20poly1305_pull(&st, out.data(), &outLen, &tag, file.data() + pos, n, nullptr, 0) !=
        0)
      return fail();
    plain.insert(plain.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outLen));
    pos += n;
    final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
  }
  // A file cut short or with bytes after its last chunk is not ours.
  if (!final || pos != file.size()) return fail();
  // The modification time is the entry's last use, for the trim.
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  return plain;
}

bool ModelCache::Contains(const std::string& name) const { return fs::exists(PathOf(name)); }
void ModelCache::Remove(const std::string& name) const { ::unlink(PathOf(name).c_str()); }

}  // namespace engine::hosting
