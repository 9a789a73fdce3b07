/*
 * Keeps one token set in memory and on disk, adds it to API requests and renews it when it runs
 * out or draws a 401. The code exchange and the refresh build their forms through one helper and
 * pass the reply to one acceptor, which replaces the set and saves it. Requests that need a
 * refresh at the same time wait on one shared task. The coroutines hold a shared pointer to the
 * client while suspended, so the client must be owned by a shared_ptr.
 */
#include "engine/hosting/OAuthClient.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/Debug.h"
#include "engine/hosting/HttpRequestFailedException.h"
#include "engine/platform/Paths.h"

namespace engine::hosting {

namespace {
// One clock for all clients; an empty function means the system time.
std::function<int64_t()>& Clock() {
  static std::function<int64_t()> clock;
  return clock;
}
std::string TokenPath(const AuthenticationMetaData& m) {
  return m.tokenFile.empty() ? Paths::configPath() + "/hub-token.json" : m.tokenFile;
}
}  // namespace

void OAuthClient::SetClockForTests(std::function<int64_t()> clock) { Clock() = std::move(clock); }
int64_t OAuthClient::Now() { return Clock() ? Clock()() : static_cast<int64_t>(std::time(nullptr)); }

// store_ is built from metaData_, so metaData_ must stay declared before it. Loading the saved
// tokens lets a sign-in outlast the process.
OAuthClient::OAuthClient(AuthenticationMetaData metaData)
    : metaData_(std::move(metaData)), store_(TokenPath(metaData_)) {
  tokens_ = store_.Load();
}

// With expiresAt 1000 this turns true at 970. An expiry of 0 means unknown and counts as not
// expired; a 401 then triggers the refresh instead.
bool OAuthClient::IsExpired() const {
  // A little early, so a request does not arrive just after the token ran out.
  return tokens_ && tokens_->expiresAt != 0 && Now() >= tokens_->expiresAt - 30;
}

// Adds the fields both grants share. The refresh passes no redirectUri and so sends the registered
// one.
net::HttpRequest OAuthClient::TokenRequest(std::vector<std::pair<std::string, std::string>> fields,
                                           const std::string& redirectUri) const {
  fields.emplace_back("client_id", metaData_.clientId);
  fields.emplace_back("client_secret", metaData_.clientSecret);
  fields.emplace_back("redirect_uri", redirectUri.empty() ? metaData_.redirectUri : redirectUri);
  net::HttpRequest r = net::HttpClient::PostForm(metaData_.baseUrl + "/oauth/token", fields);
  r.headers.emplace_back("X-Api-Version", metaData_.apiVersion);
  r.headers.emplace_back("Accept", "application/json");
  r.maxResponseBytes = 64 * 1024;
  r.timeoutSeconds = 30;
  return r;
}

// Throws before tokens_ is assigned, so an unusable reply leaves the current tokens in place.
// Parsing runs with exceptions off: broken JSON is no object, every text lookup comes back empty,
// and it ends in the same "no access token" error.
void OAuthClient::Accept(const net::HttpResponse& response) {
  nlohmann::json j = nlohmann::json::parse(response.BodyText(), nullptr, false);
  auto text = [&](const char* k) -> std::string {
    if (!j.is_object()) return {};
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  TokenSet t;
  t.accessToken = text("access_token");
  if (t.accessToken.empty())
    throw HttpRequestFailedException("hub: the token response holds no access token", response.status);
  const std::string type = text("token_type");
  t.tokenType = type.empty() ? "Bearer" : type;
  t.refreshToken = text("refresh_token");
  // Keep the old refresh token when the service does not rotate it.
  if (t.refreshToken.empty() && tokens_) t.refreshToken = tokens_->refreshToken;
  if (j.is_object()) {
    auto it = j.find("expires_in");
    // A reply at time 5000 with expires_in 3600 gives 8600, which IsExpired reports from 8570 on.
    // Without a positive integer, expiresAt keeps its default.
    if (it != j.end() && it->is_number_integer() && it->get<int64_t>() > 0) t.expiresAt = Now() + it->get<int64_t>();
  }
  tokens_ = t;
  store_.Save(t);
}

Task<void> OAuthClient::ExchangeCode(std::string code, std::string codeVerifier, std::string redirectUri) {
  // Held in the coroutine frame, this keeps the client alive until the reply has been handled.
  auto self = shared_from_this();
  std::vector<std::pair<std::string, std::string>> fields;
  fields.emplace_back("grant_type", "authorization_code");
  fields.emplace_back("code", code);
  fields.emplace_back("code_verifier", codeVerifier);
  net::HttpResponse response = co_await net::HttpClient::SendAsync(TokenRequest(std::move(fields), redirectUri));
  if (!response.transportOk()) throw HttpRequestFailedException("hub: the token request failed: " + response.error);
  if (!response.ok()) {
    throw HttpRequestFailedException(
        "hub: the service refused the authorisation code (HTTP " + std::to_string(response.status) + ")",
        response.status);
  }
  Accept(response);
}

Task<OAuthClient::RefreshResult> OAuthClient::Refresh() {
  auto self = shared_from_this();
  // Waiters need a copy of their own, because RunRefresh clears refreshing_ before it completes.
  SharedTask<RefreshResult> running;
  if (refreshing_) {
    running = *refreshing_;
  } else {
    running = RunRefresh().Preserve();
    // A refresh that ended at once (nothing to refresh with) must not stay as the one in flight.
    if (!running.IsCompleted()) refreshing_ = running;
  }
  RefreshResult result = co_await running;
  co_return result;
}

Task<OAuthClient::RefreshResult> OAuthClient::RunRefresh() {
  auto self = shared_from_this();
  RefreshResult result = RefreshResult::Failed;
  // Without a refresh token no retry can succeed, so this counts as refused, not as failed.
  if (!tokens_ || tokens_->refreshToken.empty()) {
    result = RefreshResult::Refused;
  } else {
    std::vector<std::pair<std::string, std::string>> fields;
    fields.emplace_back("grant_type", "refresh_token");
    fields.emplace_back("refresh_token", tokens_->refreshToken);
    net::HttpResponse response = co_await net::HttpClient::SendAsync(TokenRequest(std::move(fields)));
    // These replies say nothing about the token itself, so it is kept for a later try: a 503 or
    // 429 is Failed, while a 400 is Refused and signs out.
    if (!response.transportOk() || response.status >= 500 || response.status == 429) {
      Debug::LogWarning("hub: the token refresh did not reach the service; the sign-in is kept");
      result = RefreshResult::Failed;
    } else if (!response.ok()) {
      result = RefreshResult::Refused;
    } else {
      try {
        Accept(response);
        result = RefreshResult::Refreshed;
      } catch (const std::exception&) {
        result = RefreshResult::Refused;
      }
    }
  }
  // Cleared before the callback, so a Refresh called from onSignedOut starts anew and does not
  // join the one that is ending.
  refreshing_.reset();
  if (result == RefreshResult::Refused && tokens_) {
    Debug::LogWarning("hub: the service refused the token refresh; signed out");
    Forget();
    if (onSignedOut) onSignedOut();
  }
  co_return result;
}

Task<net::HttpResponse> OAuthClient::SendAuthorized(net::HttpRequest request) {
  auto self = shared_from_this();
  if (IsExpired()) co_await Refresh();
  // At most two sends: the reply to the second is returned whatever its status.
  for (int attempt = 0;; ++attempt) {
    // Checked in each round, since tokens can be dropped during an await. The 401 made here lets
    // the caller treat it like a refusal by the service.
    if (!tokens_) {
      net::HttpResponse none;
      none.status = 401;
      none.body = {};
      co_return none;
    }
    // Remembered to tell afterwards whose token was refused. If two requests went out with T1 and
    // the first has already refreshed to T2, the second finds T2 in place and just sends again.
    const std::string used = tokens_->accessToken;
    // A copy per attempt; adding headers to the request itself would double them on the second
    // send.
    net::HttpRequest r = request;
    r.headers.emplace_back("X-Api-Version", metaData_.apiVersion);
    r.headers.emplace_back("Authorization", tokens_->tokenType + " " + used);
    net::HttpResponse response = co_await net::HttpClient::SendAsync(std::move(r));
    if (response.status != 401 || attempt > 0) co_return response;
    // Another request may have refreshed meanwhile: then only send again.
    if (tokens_ && tokens_->accessToken == used) {
      RefreshResult refreshed = co_await Refresh();
      if (refreshed != RefreshResult::Refreshed) co_return response;
    }
  }
}

void OAuthClient::Forget() {
  tokens_.reset();
  store_.Clear();
}

}  // namespace engine::hosting
