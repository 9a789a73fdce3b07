#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace engine::hosting {

// The app's registration with the service: read from a file outside the source tree, never logged.
struct AuthenticationMetaData {
  std::string clientId;
  std::string clientSecret;
  std::string redirectUri = "urn:ietf:wg:oauth:2.0:oob";
  std::string scope = "default";
  std::string baseUrl = "https://hub.vroid.com";
  std::string apiVersion = "11";
  // Owner-only file of the tokens; empty: <config>/hub-token.json.
  std::string tokenFile;
};

struct ApiConfig {
  std::string baseUrl = "https://hub.vroid.com";
  std::string apiVersion = "11";
  // Largest `count` asked of the service per page; longer lists follow `_links.next`.
  int maxPageSize = 100;
  // The most an API request may take; a model download may take longer, but not this long without a byte.
  double timeoutSeconds = 60;
  size_t maxResponseBytes = size_t{8} << 20;
  size_t maxModelBytes = size_t{512} << 20;
  // Encrypted model cache; empty: <data>/HubCache.
  std::string cacheDirectory;
  // The cache drops its least recently used models beyond this many bytes.
  uint64_t cacheMaxBytes = uint64_t{2} << 30;
  // How long a browser sign-in waits for the user's code before it gives up.
  double signInTimeoutSeconds = 600;
};

class SDKConfiguration {
 public:
  AuthenticationMetaData authenticationMetaData;
  ApiConfig apiConfig;

  ApiConfig GetConfig() const { return apiConfig; }

  // Keys: client_id, client_secret (required), redirect_uri, scope, base_url, api_version, max_page_size,
  // token_file, cache_dir, cache_max_bytes, timeout_seconds, sign_in_timeout_seconds. Throws std::runtime_error
  // naming the problem (never a value).
  static SDKConfiguration LoadFromFile(const std::string& path);
  // <config>/hub.json
  static std::string DefaultPath();
  // The default file; nullopt when it is missing (one info line: the service is optional) or unusable (a warning).
  static std::optional<SDKConfiguration> LoadDefault();
};

}  // namespace engine::hosting
