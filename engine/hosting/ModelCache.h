#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::hosting {

// Downloaded models at rest, encrypted (libsodium secretstream, XChaCha20-Poly1305). The key of an entry comes
// from a random key made once per install (owner-only file) and the caller's pass phrase. Entries beyond the size
// cap go, least recently used first. Main thread or worker; one writer per entry.
class ModelCache {
 public:
  static constexpr uint64_t DefaultMaxBytes = uint64_t{2} << 30;

  // dir empty: <data>/HubCache.
  explicit ModelCache(std::string dir = {}, uint64_t maxBytes = DefaultMaxBytes);
  const std::string& directory() const { return dir_; }
  uint64_t maxBytes() const { return maxBytes_; }

  // Written whole or not at all (a temporary file in the same folder, synced, then renamed), then the cache is
  // trimmed to its cap; the entry just stored is kept even when it alone is larger.
  bool Store(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& passPhrase) const;
  // nullopt when absent; a file that does not decrypt (tampered, other key) is removed. A hit counts as a use.
  std::optional<std::vector<uint8_t>> Load(const std::string& name, const std::string& passPhrase) const;
  bool Contains(const std::string& name) const;
  void Remove(const std::string& name) const;
  std::string PathOf(const std::string& name) const;
  // Bytes of all entries on disk.
  uint64_t SizeOnDisk() const;

 private:
  bool DeriveKey(const std::string& passPhrase, unsigned char* key) const;
  void Trim(const std::string& keepPath) const;
  std::string dir_;
  uint64_t maxBytes_;
};

}  // namespace engine::hosting
