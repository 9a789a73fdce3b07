#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::hosting {

// Downloaded models at rest, encrypted (libsodium secretstream, XChaCha20-Poly1305). The key of an entry comes
// from a random key made once per install (owner-only file) and the caller's pass phrase. Main thread or worker;
// one writer per entry.
class ModelCache {
 public:
  // dir empty: <data>/HubCache.
  explicit ModelCache(std::string dir = {});
  const std::string& directory() const { return dir_; }

  bool Store(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& passPhrase) const;
  // nullopt when absent; a file that does not decrypt (tampered, other key) is removed.
  std::optional<std::vector<uint8_t>> Load(const std::string& name, const std::string& passPhrase) const;
  bool Contains(const std::string& name) const;
  void Remove(const std::string& name) const;
  std::string PathOf(const std::string& name) const;

 private:
  bool DeriveKey(const std::string& passPhrase, unsigned char* key) const;
  std::string dir_;
};

}  // namespace engine::hosting
