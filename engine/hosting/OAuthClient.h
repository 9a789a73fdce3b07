#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/hosting/SDKConfiguration.h"
#include "engine/hosting/TokenStore.h"
#include "engine/net/HttpClient.h"
#include "engine/tasks/Task.h"

namespace engine::hosting {

// Holds the tokens and speaks to the token endpoint. Main thread.
class OAuthClient : public std::enable_shared_from_this<OAuthClient> {
 public:
  enum class RefreshResult { Refreshed, Refused, Failed };

  explicit OAuthClient(AuthenticationMetaData metaData);

  const AuthenticationMetaData& metaData() const { return metaData_; }
  bool HasTokens() const { return tokens_.has_value(); }
  bool IsExpired() const;
  const std::string& tokenFile() const { return store_.path(); }

  // authorization_code grant with the PKCE verifier. Throws HttpRequestFailedException.
  // redirectUri: the one the authorisation request sent (empty: the registered one).
  Task<void> ExchangeCode(std::string code, std::string codeVerifier, std::string redirectUri = {});
  // refresh_token grant. One refresh runs at a time: callers during a refresh share its outcome (a second refresh
  // would spend the rotated token and sign the user out). Refused signs out.
  Task<RefreshResult> Refresh();
  // An API request with X-Api-Version and the access token: refreshed first when it has expired, refreshed and
  // sent again once after a 401; a refused refresh signs out and the 401 response is returned.
  Task<net::HttpResponse> SendAuthorized(net::HttpRequest request);

  // Forgets the tokens here and on disk (the service documents no revocation).
  void Forget();
  // Called after the tokens were dropped because the service refused them.
  std::function<void()> onSignedOut;

  // Tests: replaces the wall clock (seconds since the epoch).
  static void SetClockForTests(std::function<int64_t()> clock);
  static int64_t Now();

 private:
  Task<RefreshResult> RunRefresh();
  void Accept(const net::HttpResponse& response);
  net::HttpRequest TokenRequest(std::vector<std::pair<std::string, std::string>> fields,
                                const std::string& redirectUri = {}) const;

  AuthenticationMetaData metaData_;
  TokenStore store_;
  std::optional<TokenSet> tokens_;
  std::optional<SharedTask<RefreshResult>> refreshing_;
};

}  // namespace engine::hosting
