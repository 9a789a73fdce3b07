/*
 * Keeps one set of sign-in tokens as JSON in a file only its owner may read or write. Save fills a
 * temporary file beside it, syncs that and renames it over the real one, so a reader finds either
 * the old set or the new one. Load calls Clear when the file opens but holds no usable access
 * token.
 */
#include "engine/hosting/TokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"

namespace engine::hosting {

std::optional<TokenSet> TokenStore::Load() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  // Tighten a file someone loosened before trusting it further.
  ::chmod(path_.c_str(), S_IRUSR | S_IWUSR);
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions off, malformed text gives a discarded value, which then fails is_object.
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  TokenSet t;
  bool ok = j.is_object();
  if (ok) {
    auto text = [&](const char* k, std::string& out) {
      auto it = j.find(k);
      if (it != j.end() && it->is_string()) out = it->get<std::string>();
    };
    text("access_token", t.accessToken);
    text("token_type", t.tokenType);
    text("refresh_token", t.refreshToken);
    if (auto it = j.find("expires_at"); it != j.end() && it->is_number_integer()) t.expiresAt = it->get<int64_t>();
    // Only the access token is indispensable; other fields that are absent or of the wrong type
    // keep their TokenSet defaults.
    ok = !t.accessToken.empty();
  }
  if (!ok) {
    Debug::LogWarning("hub: the stored sign-in cannot be read and is dropped");
    Clear();
    return std::nullopt;
  }
  return t;
}

bool TokenStore::Save(const TokenSet& tokens) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(path_).parent_path(), ec);
  const std::string tmp = path_ + ".tmp";
  ::unlink(tmp.c_str());
  // O_EXCL refuses an existing name, which is why a leftover temporary is unlinked first.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    Debug::LogWarningFormat("hub: cannot write the sign-in file: {}", std::strerror(errno));
    return false;
  }
  ::fchmod(fd, S_IRUSR | S_IWUSR);  // whatever the umask
  nlohmann::json j = {{"access_token", tokens.accessToken},
                      {"token_type", tokens.tokenType},
                      {"refresh_token", tokens.refreshToken},
                      {"expires_at", tokens.expiresAt}};
  const std::string text = j.dump();
  size_t done = 0;
  bool ok = true;
  // A write may take fewer bytes than asked: if the first takes 200 of 300, the next starts at
  // offset 200.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // close stands on the left of the && so that the descriptor is released even after a failed
  // write or sync.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    Debug::LogWarning("hub: cannot write the sign-in file");
  }
  return ok;
}

void TokenStore::Clear() const {
  ::unlink(path_.c_str());
  ::unlink((path_ + ".tmp").c_str());
}

}  // namespace engine::hosting
