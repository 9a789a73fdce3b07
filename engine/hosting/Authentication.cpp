/*
 * Holds the app's one OAuth client and tells callers whether its stored sign-in can be used,
 * renewing an expired token first. Init must come first: until then there is no client, so
 * authorising reports false and Logout does nothing.
 */
#include "engine/hosting/Authentication.h"

#include "engine/tasks/Task.h"

namespace engine::hosting {

Authentication& Authentication::Instance() {
  static Authentication instance;
  return instance;
}

void Authentication::Init(const AuthenticationMetaData& metaData) { client_ = std::make_shared<OAuthClient>(metaData); }

void Authentication::AuthorizeWithExistAccount(std::function<void(bool)> onSuccess,
                                               std::function<void(const HttpRequestFailedException&)> onError) {
  if (!client_ || !client_->HasTokens()) {
    if (onSuccess) onSuccess(false);
    return;
  }
  if (!client_->IsExpired()) {
    if (onSuccess) onSuccess(true);
    return;
  }
  // Captures nothing: the lambda object is gone while the coroutine may still wait, so what it
  // needs travels as parameters.
  auto run = [](std::shared_ptr<OAuthClient> client, std::function<void(bool)> ok,
                std::function<void(const HttpRequestFailedException&)> err) -> Task<void> {
    const OAuthClient::RefreshResult r = co_await client->Refresh();
    // A refusal is an answer, so it reaches onSuccess as false.
    if (r == OAuthClient::RefreshResult::Failed) {
      if (err) err(HttpRequestFailedException("hub: the stored sign-in could not be renewed (network)"));
    } else if (ok) {
      ok(r == OAuthClient::RefreshResult::Refreshed);
    }
  };
  run(client_, std::move(onSuccess), std::move(onError)).Forget();
}

void Authentication::Logout() {
  if (client_) client_->Forget();
}

}  // namespace engine::hosting
