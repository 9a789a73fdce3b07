/*
 * Calls the hub's REST API and turns its JSON answers into records. Each request for a record goes
 * through Call, which adds limits and authorisation, unwraps the envelope and throws
 * ApiErrorException on failure; DownloadAsync handles its own answers because they carry raw bytes
 * or a redirect. The Async methods are coroutines that throw, and the callback methods wrap them
 * in Deliver, which turns exceptions into an ApiErrorFormat. All share one client and
 * configuration, so Initialize must run before any request.
 */
#include "engine/hosting/HubApi.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/net/HttpClient.h"

namespace engine::hosting {

namespace {

struct State {
  std::shared_ptr<OAuthClient> client;
  ApiConfig config;
};
// One state for the process, built at first use.
State& S() {
  static State s;
  return s;
}

ApiErrorFormat MakeError(std::string code, std::string message) {
  ApiErrorFormat e;
  e.code = std::move(code);
  e.message = std::move(message);
  return e;
}

// A request that got no complete answer; a timeout says so in the details, for a message that fits.
ApiErrorFormat TransportError(const net::HttpResponse& response) {
  ApiErrorFormat e = MakeError("HTTP_REQUEST_FAILED", response.error);
  if (response.errorKind == net::HttpErrorKind::Timeout) e.details["timed_out"] = true;
  return e;
}

// Sends one API request and unwraps the envelope; `data` of a success, else an ApiErrorException.
Task<ApiEnvelope> Call(net::HttpRequest request) {
  // A copy of the shared pointer keeps this client alive across the await, even if Initialize
  // replaces it meanwhile.
  auto client = S().client;
  if (!client) throw ApiErrorException(MakeError("HTTP_REQUEST_FAILED", "the hub API is not initialised"));
  request.timeoutSeconds = S().config.timeoutSeconds;
  request.maxResponseBytes = S().config.maxResponseBytes;
  request.headers.emplace_back("Accept", "application/json");
  net::HttpResponse response = co_await client->SendAuthorized(std::move(request));
  if (!response.transportOk()) throw ApiErrorException(TransportError(response));
  ApiEnvelope envelope;
  bool parsed = false;
  std::string why;
  try {
    if (!response.body.empty()) {
      envelope = Records::ParseEnvelope(response.BodyText());
      parsed = true;
    }
  } catch (const std::exception& e) {
    // Kept for later: on an HTTP error the status matters more than an unreadable body.
    why = e.what();
  }
  if (!response.ok()) {
    ApiErrorFormat error;
    // The service's own error wins. Without one the status makes the code, so a 503 with an HTML
    // body becomes "HTTP_503".
    if (parsed && envelope.error)
      error = *envelope.error;
    else if (response.status == 401)
      error = MakeError("OAUTH_UNAUTHORIZED", "not signed in");
    else
      error = MakeError("HTTP_" + std::to_string(response.status),
                        "the service answered HTTP " + std::to_string(response.status));
    // A busy service says when to come back; the caller words it for the user.
    if (const std::string after = response.Header("retry-after"); !after.empty()) {
      // Setting a key on a JSON array or text would throw, so details of another kind are replaced
      // by an object.
      if (!error.details.is_object()) error.details = nlohmann::json::object();
      error.details["retry_after"] = after;
    }
    throw ApiErrorException(std::move(error), response.status);
  }
  // A success status is not enough: an empty or unreadable body is a failure too.
  if (!parsed)
    throw ApiErrorException(MakeError("INVALID_RESPONSE", why.empty() ? "empty response" : why), response.status);
  // The envelope can carry an error even under a success status.
  if (envelope.error) throw ApiErrorException(*envelope.error, response.status);
  co_return envelope;
}

// Runs `task` and hands its outcome to the callbacks.
template <class T>
void Deliver(Task<T> task, std::function<void(T)> onSuccess, HubApi::Error onError) {
  // The coroutine takes everything as parameters, since the lambda object does not outlive this
  // call.
  auto run = [](Task<T> t, std::function<void(T)> ok, HubApi::Error err) -> Task<void> {
    // The outcome is stored and the callbacks run after the try block, so an exception thrown by
    // onSuccess is not also reported through onError.
    std::optional<ApiErrorFormat> failure;
    std::optional<T> value;
    try {
      value.emplace(co_await std::move(t));
    } catch (const ApiErrorException& e) {
      // Has to stand before std::exception, its base, or the service's code and details would be
      // lost.
      failure = e.error();
    } catch (const RecordFormatException& e) {
      failure = MakeError("INVALID_RESPONSE", e.what());
    } catch (const std::exception& e) {
      failure = MakeError("HTTP_REQUEST_FAILED", e.what());
    }
    if (failure) {
      if (err) err(std::move(*failure));
    } else if (ok) {
      ok(std::move(*value));
    }
  };
  run(std::move(task), std::move(onSuccess), std::move(onError)).Forget();
}

std::string Url(const std::string& path) { return S().config.baseUrl + path; }

net::HttpRequest Get(const std::string& url) {
  net::HttpRequest r;
  r.url = url;
  return r;
}

}  // namespace

// The base class is initialised first, so the message is built before e is moved into error_.
ApiErrorException::ApiErrorException(ApiErrorFormat e, long status)
    : std::runtime_error("hub API error " + e.code + ": " + e.message), error_(std::move(e)), status_(status) {}

void HubApi::Initialize(std::shared_ptr<OAuthClient> client, ApiConfig config) {
  while (!config.baseUrl.empty() && config.baseUrl.back() == '/') config.baseUrl.pop_back();
  S().client = std::move(client);
  S().config = std::move(config);
}
bool HubApi::IsInitialized() { return S().client != nullptr; }
std::shared_ptr<OAuthClient> HubApi::client() { return S().client; }
const ApiConfig& HubApi::config() { return S().config; }

Task<Account> HubApi::GetAccountAsync() {
  ApiEnvelope env = co_await Call(Get(Url("/api/account")));
  co_return Records::ParseAccount(env.data);
}

// Collects up to count models by following the service's next links. With count 250 and a page
// size of 100 it asks for 100 at a time and takes only 50 from a full third page. A failing page
// throws, and the models gathered so far are lost with it.
Task<std::vector<CharacterModelPtr>> HubApi::GetModelListAsync(std::string path, int count) {
  std::vector<CharacterModelPtr> out;
  if (count <= 0) co_return out;
  // A configured page size of zero or less counts as 1.
  const int page = std::min(count, std::max(1, S().config.maxPageSize));
  // Copied before the first await, so the links are checked against the same origin even if the
  // configuration changes.
  const std::string base = S().config.baseUrl;
  std::string url = Url(path) + "?count=" + std::to_string(page);
  // Each page must bring something; a service that keeps linking empty pages cannot hold us forever.
  for (int pages = 0; pages <= count; ++pages) {
    ApiEnvelope env = co_await Call(Get(url));
    auto items = Records::ParseCharacterModelList(env.data);
    if (items.empty()) break;
    for (auto& m : items) {
      if (static_cast<int>(out.size()) >= count) break;
      out.push_back(std::move(m));
    }
    if (static_cast<int>(out.size()) >= count || !env.next) break;
    // The link may be relative; resolving it first gives the origin check a full address.
    const std::string next = net::HttpClient::Resolve(base, *env.next);
    // The token goes to the service's own origin only.
    if (net::HttpClient::Origin(next) != net::HttpClient::Origin(base)) {
      Debug::LogWarning("hub: a list page links to another host; the list ends there");
      break;
    }
    url = next;
  }
  co_return out;
}

Task<DownloadLicense> HubApi::PostDownloadLicenseAsync(std::string characterModelId) {
  nlohmann::json body = {{"character_model_id", characterModelId}};
  ApiEnvelope env = co_await Call(net::HttpClient::PostJson(Url("/api/download_licenses"), body.dump()));
  co_return Records::ParseDownloadLicense(env.data);
}

Task<void> HubApi::DeleteDownloadLicenseAsync(std::string id) {
  co_await Call(net::HttpClient::Delete(Url("/api/download_licenses/" + net::HttpClient::UrlEncode(id))));
}

// Gets the bytes in one or two steps: the API host either sends them itself or redirects to a
// storage host, which is asked without the token. expectedSize serves only the progress report and
// is not compared with what arrives.
Task<std::vector<uint8_t>> HubApi::DownloadAsync(std::string licenseId,
                                                 std::function<void(uint64_t, uint64_t)> onProgress,
                                                 uint64_t expectedSize) {
  auto client = S().client;
  if (!client) throw ApiErrorException(MakeError("HTTP_REQUEST_FAILED", "the hub API is not initialised"));
  net::HttpRequest first = Get(Url("/api/download_licenses/" + net::HttpClient::UrlEncode(licenseId) + "/download"));
  first.timeoutSeconds = S().config.timeoutSeconds;
  // The model limit applies here as well, because this first answer may already be the model.
  first.maxResponseBytes = S().config.maxModelBytes;
  net::HttpResponse response = co_await client->SendAuthorized(first);
  if (!response.transportOk()) throw ApiErrorException(TransportError(response));
  if (response.status >= 300 && response.status < 400) {
    const std::string location = response.Header("location");
    const std::string target = net::HttpClient::Resolve(S().config.baseUrl, location);
    // The target comes from the answer, so it has to pass the URL check before it is requested.
    if (location.empty() || !net::HttpClient::IsAllowedUrl(target)) {
      throw ApiErrorException(MakeError("INVALID_RESPONSE", "the download redirect has no usable location"),
                              response.status);
    }
    // A plain GET: the presigned URL is the credential; the bearer token stays with the API host.
    net::HttpRequest storage = Get(target);
    // A model on a slow line takes what it takes; one whose bytes stop coming ends after the configured time.
    storage.timeoutSeconds = 0;
    storage.stallTimeoutSeconds = S().config.timeoutSeconds;
    storage.maxResponseBytes = S().config.maxModelBytes;
    storage.onProgress = [onProgress, expectedSize](uint64_t now, uint64_t total) {
      // A total of 0 means the length is unknown, and the caller's expected size takes its place.
      if (onProgress) onProgress(now, total ? total : expectedSize);
    };
    response = co_await net::HttpClient::SendAsync(std::move(storage));
    if (!response.transportOk()) throw ApiErrorException(TransportError(response));
    if (!response.ok()) {
      throw ApiErrorException(MakeError("HTTP_" + std::to_string(response.status),
                                        "the storage host answered HTTP " + std::to_string(response.status)),
                              response.status);
    }
    // The move matters: a member of a local is not moved implicitly, and the whole model would be
    // copied.
    co_return std::move(response.body);
  }
  if (!response.ok()) {
    std::optional<ApiErrorFormat> error;
    // An error body that cannot be parsed is ignored, and the status then supplies the code.
    try {
      error = Records::ParseEnvelope(response.BodyText()).error;
    } catch (const std::exception&) {}
    throw ApiErrorException(
        error ? *error : MakeError("HTTP_" + std::to_string(response.status), "the download was refused"),
        response.status);
  }
  // A direct answer reports progress once, as complete.
  if (onProgress) onProgress(response.body.size(), response.body.size());
  co_return std::move(response.body);
}

void HubApi::GetAccount(Success<Account> onSuccess, Error onError) {
  Deliver(GetAccountAsync(), std::move(onSuccess), std::move(onError));
}

void HubApi::GetAccountCharacterModels(int count, Success<std::vector<CharacterModelPtr>> onSuccess, Error onError) {
  Deliver(GetModelListAsync("/api/account/character_models", count), std::move(onSuccess), std::move(onError));
}

void HubApi::GetHearts(int count, Success<std::vector<CharacterModelPtr>> onSuccess, Error onError) {
  Deliver(GetModelListAsync("/api/hearts", count), std::move(onSuccess), std::move(onError));
}

void HubApi::GetCharacterModel(std::string id, Success<CharacterModelPtr> onSuccess, Error onError) {
  auto run = [](std::string i) -> Task<CharacterModelPtr> {
    // Encoding keeps special characters in an id from changing the path.
    ApiEnvelope env = co_await Call(Get(Url("/api/character_models/" + net::HttpClient::UrlEncode(i))));
    co_return Records::ParseCharacterModel(env.data);
  };
  Deliver(run(std::move(id)), std::move(onSuccess), std::move(onError));
}

void HubApi::PostDownloadLicense(std::string characterModelId, Success<DownloadLicense> onSuccess, Error onError) {
  Deliver(PostDownloadLicenseAsync(std::move(characterModelId)), std::move(onSuccess), std::move(onError));
}

void HubApi::DeleteDownloadLicense(std::string id, Success<bool> onSuccess, Error onError) {
  // Deliver stores its result in an optional, which cannot hold void, so a finished delete is
  // reported as true.
  auto run = [](std::string i) -> Task<bool> {
    co_await DeleteDownloadLicenseAsync(std::move(i));
    co_return true;
  };
  Deliver(run(std::move(id)), std::move(onSuccess), std::move(onError));
}

}  // namespace engine::hosting
