#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/hosting/OAuthClient.h"
#include "engine/hosting/Records.h"
#include "engine/hosting/SDKConfiguration.h"
#include "engine/tasks/Task.h"

namespace engine::hosting {

// The REST calls, callback style as the SDK offers them. Callbacks run on the main thread. Failures that are no
// error record of the service (network, bad JSON) arrive as an ApiErrorFormat with code "HTTP_REQUEST_FAILED"
// or "INVALID_RESPONSE".
class HubApi {
 public:
  template <class T>
  using Success = std::function<void(T)>;
  using Error = std::function<void(ApiErrorFormat)>;

  static void Initialize(std::shared_ptr<OAuthClient> client, ApiConfig config);
  static bool IsInitialized();

  static void GetAccount(Success<Account> onSuccess, Error onError);
  // Up to `count` models, following `_links.next` as long as pages come and the count is not reached.
  static void GetAccountCharacterModels(int count, Success<std::vector<CharacterModelPtr>> onSuccess, Error onError);
  static void GetHearts(int count, Success<std::vector<CharacterModelPtr>> onSuccess, Error onError);
  static void GetCharacterModel(std::string id, Success<CharacterModelPtr> onSuccess, Error onError);
  static void PostDownloadLicense(std::string characterModelId, Success<DownloadLicense> onSuccess, Error onError);
  static void DeleteDownloadLicense(std::string id, Success<bool> onSuccess, Error onError);

  // The same as tasks; they fault with ApiErrorException.
  static Task<Account> GetAccountAsync();
  static Task<std::vector<CharacterModelPtr>> GetModelListAsync(std::string path, int count);
  static Task<DownloadLicense> PostDownloadLicenseAsync(std::string characterModelId);
  static Task<void> DeleteDownloadLicenseAsync(std::string id);
  // The model file: the licence's download answers 302 to presigned storage, fetched without Authorization.
  static Task<std::vector<uint8_t>> DownloadAsync(std::string licenseId,
                                                  std::function<void(uint64_t, uint64_t)> onProgress,
                                                  uint64_t expectedSize = 0);

  static std::shared_ptr<OAuthClient> client();
  static const ApiConfig& config();
};

// An ApiErrorFormat carried as an error inside the SDK.
class ApiErrorException : public std::runtime_error {
 public:
  explicit ApiErrorException(ApiErrorFormat e, long status = 0);
  const ApiErrorFormat& error() const { return error_; }
  long status() const { return status_; }

 private:
  ApiErrorFormat error_;
  long status_;
};

}  // namespace engine::hosting
