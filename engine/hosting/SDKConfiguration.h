#pragma once

#include <cstddef>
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
  double timeoutSeconds = 60;
  size_t maxResponseBytes = size_t{8} << 20;
  size_t maxModelBytes = size_t{512} << 20;
  // Encrypted model cache; empty: <data>/HubCache.
  std::string cacheDirectory;
};

class SDKConfiguration {
 public:
  AuthenticationMetaData authenticationMetaData;
  ApiConfig apiConfig;

  ApiConfig GetConfig() const { return apiConfig; }

  // Keys: client_id, client_secret (required), redirect_uri, scope, base_url, api_version, max_page_size,
  // token_file, cache_dir. Throws std::runtime_error naming the problem (never a value).
  static SDKConfiguration LoadFromFile(const std::string& path);
  // <config>/hub.json
  static std::string DefaultPath();
  // The default file; nullopt (and a warning) when it is missing or unusable.
  static std::optional<SDKConfiguration> LoadDefault();
};

}  // namespace engine::hosting
