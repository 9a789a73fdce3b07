#pragma once

#include <functional>
#include <memory>

#include "engine/hosting/HttpRequestFailedException.h"
#include "engine/hosting/OAuthClient.h"
#include "engine/hosting/SDKConfiguration.h"

namespace engine::hosting {

// The SDK's authentication instance: one per app. Main thread.
class Authentication {
 public:
  static Authentication& Instance();

  // Reads the stored sign-in, if any, for this registration.
  void Init(const AuthenticationMetaData& metaData);
  bool IsAuthorized() const { return client_ && client_->HasTokens(); }
  std::shared_ptr<OAuthClient> GetClient() const { return client_; }

  // True when a stored sign-in is (still) usable, refreshing an expired token; false when there is none or the
  // service refused it. A refresh that cannot reach the service reports onError.
  void AuthorizeWithExistAccount(std::function<void(bool)> onSuccess,
                                 std::function<void(const HttpRequestFailedException&)> onError);
  void Logout();

 private:
  std::shared_ptr<OAuthClient> client_;
};

}  // namespace engine::hosting
