#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace engine::hosting {

struct TokenSet {
  std::string accessToken;
  std::string tokenType = "Bearer";
  std::string refreshToken;
  int64_t expiresAt = 0;  // seconds since the epoch; 0 when the service gave no lifetime
};

// The tokens in one owner-only file (mode 0600), written atomically. Values never reach the log.
class TokenStore {
 public:
  explicit TokenStore(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // nullopt when there is no file or it cannot be used (then it is removed, with a warning).
  std::optional<TokenSet> Load() const;
  // False (and a warning) when the file cannot be written.
  bool Save(const TokenSet& tokens) const;
  void Clear() const;

 private:
  std::string path_;
};

}  // namespace engine::hosting
