/*
 * Runs one OAuth sign-in through the system browser, from the authorisation URL to the exchange of
 * the code for tokens. OpenBrowser starts the loopback listener if the redirect needs one, then
 * builds the URL and opens it. The code comes back through RegisterCode or the listener, and
 * Exchange trades it together with the verifier. Success, refusal, cancelling and timeout all end
 * in Finish, which reports once. The flags opened_, exchanging_ and finished_ decide which calls
 * still count, and they are touched on the main thread only.
 */
#include "engine/hosting/BrowserAuthorize.h"

#include <sodium.h>

#include <map>
#include <stdexcept>
#include <vector>

#include <thread>

#include <httplib.h>

#include "engine/core/Debug.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceledException.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/hosting/Authentication.h"
#include "engine/platform/Application.h"

namespace engine::hosting {

namespace {

std::string Base64Url(const unsigned char* data, size_t n) {
  // The macro counts the terminating zero, so the text is cut back afterwards: 32 bytes need 44
  // here and give 43 characters.
  std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

void EnsureSodium() {
  // sodium_init answers 1 when it has already run, so each helper can call this first; only a
  // negative value is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is kept as it stands: "%2F" gives "/", while "100%" stays
// "100%".
std::string Decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Takes a whole address or a bare query, and drops the fragment. Splitting comes before decoding,
// so an encoded '&' stays inside its value: "?code=a%26b&state=x#top" gives code "a&b" and state
// "x". A part without '=' is skipped, and the last of two equal names wins.
std::map<std::string, std::string> Query(std::string_view text) {
  std::map<std::string, std::string> out;
  const size_t q = text.find('?');
  if (q != std::string_view::npos) text = text.substr(q + 1);
  text = text.substr(0, text.find('#'));
  while (!text.empty()) {
    const size_t amp = text.find('&');
    std::string_view part = text.substr(0, amp);
    const size_t eq = part.find('=');
    if (eq != std::string_view::npos) out[Decode(part.substr(0, eq))] = Decode(part.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    text = text.substr(amp + 1);
  }
  return out;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::string Pkce::RandomToken(size_t bytes) {
  EnsureSodium();
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  return Base64Url(buf.data(), buf.size());
}

std::string Pkce::ChallengeS256(const std::string& verifier) {
  EnsureSodium();
  unsigned char hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  return Base64Url(hash, sizeof hash);
}

// Shares the client held by Authentication, so Init has to come first if both are to work on the
// same one; otherwise this sign-in gets a client of its own.
std::shared_ptr<BrowserAuthorize> BrowserAuthorize::GenerateInstance(const SDKConfiguration& configuration) {
  auto client = Authentication::Instance().GetClient();
  if (!client) client = std::make_shared<OAuthClient>(configuration.authenticationMetaData);
  auto instance = std::make_shared<BrowserAuthorize>(std::move(client));
  instance->SetTimeout(configuration.apiConfig.signInTimeoutSeconds);
  return instance;
}

// Receives the service's redirect to http://127.0.0.1[:port][/path] and hands code and state to the main thread.
struct BrowserAuthorize::LoopbackListener {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // A listener that failed to bind has no thread to stop. A running one must be joined, since
  // destroying a joinable std::thread ends the process.
  ~LoopbackListener() {
    if (thread.joinable()) {
      server.stop();
      thread.join();
    }
  }
};

BrowserAuthorize::BrowserAuthorize(std::shared_ptr<OAuthClient> client) : client_(std::move(client)) {
  if (!client_) throw std::invalid_argument("BrowserAuthorize: no client");
  redirectUri_ = client_->metaData().redirectUri;
}

// Defined here because the unique_ptr needs the complete LoopbackListener to delete it.
BrowserAuthorize::~BrowserAuthorize() = default;

bool BrowserAuthorize::StartListener() {
  const std::string& registered = client_->metaData().redirectUri;
  const std::string prefix = "http://127.0.0.1";
  if (registered.rfind(prefix, 0) != 0) return true;  // out of band: the user pastes the code
  std::string rest = registered.substr(prefix.size());
  int port = 0;
  if (!rest.empty() && rest.front() == ':') {
    const size_t end = rest.find('/');
    // For ":8080/cb" the slash is at 5, so four characters from 1 give 8080 and the rest becomes
    // "/cb".
    port = std::atoi(rest.substr(1, end == std::string::npos ? std::string::npos : end - 1).c_str());
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  if (!rest.empty() && rest.front() != '/') return false;
  auto listener = std::make_unique<LoopbackListener>();
  std::weak_ptr<BrowserAuthorize> weak = weak_from_this();
  listener->server.Get(".*", [weak](const httplib::Request& req, httplib::Response& res) {
    // Other requests, such as one for the page icon, get a 404 and leave the sign-in waiting.
    if (!req.has_param("code") && !req.has_param("error")) {
      res.status = 404;
      return;
    }
    const std::string code = req.get_param_value("code");
    const std::string state = req.get_param_value("state");
    // This handler runs on the server's thread, so it only posts the values. The weak pointer lets
    // the sign-in go away before the post is run.
    PostToMainThread([weak, code, state] {
      if (auto self = weak.lock()) self->RegisterRedirect(code, state);
    });
    res.set_content("<html><body><p>Quillora received the sign-in. You can close this window.</p></body></html>",
                    "text/html");
  });
  listener->port = port > 0 ? (listener->server.bind_to_port("127.0.0.1", port) ? port : -1)
                            : listener->server.bind_to_any_port("127.0.0.1");
  if (listener->port <= 0) {
    Debug::LogWarning("hub: the sign-in listener cannot listen on 127.0.0.1");
    return false;
  }
  // The raw pointer stays valid when the unique_ptr moves into listener_, and the destructor joins
  // the thread before the server goes.
  LoopbackListener* raw = listener.get();
  listener->thread = std::thread([raw] { raw->server.listen_after_bind(); });
  while (!listener->server.is_running()) std::this_thread::yield();
  // An unnumbered registration takes the port the system gave (loopback redirects may use any port).
  if (port == 0) redirectUri_ = prefix + ":" + std::to_string(listener->port) + rest;
  listener_ = std::move(listener);
  return true;
}

void BrowserAuthorize::OpenBrowser(std::function<void(bool)> onRegistered) {
  if (opened_) return;
  opened_ = true;
  onRegistered_ = std::move(onRegistered);
  // Must precede the URL: the listener may put its port into redirectUri_, and the authorisation
  // request and the exchange have to name the same address.
  if (!StartListener()) {
    Finish(false, EndReason::Refused);
    return;
  }
  state_ = Pkce::RandomToken(24);
  verifier_ = Pkce::RandomToken(48);  // 64 characters, inside RFC 7636's 43..128
  const auto& m = client_->metaData();
  using net::HttpClient;
  url_ = m.baseUrl + "/oauth/authorize?" +
         HttpClient::FormEncode({{"response_type", "code"},
                                 {"client_id", m.clientId},
                                 {"redirect_uri", redirectUri_},
                                 {"scope", m.scope},
                                 {"state", state_},
                                 {"code_challenge", Pkce::ChallengeS256(verifier_)},
                                 {"code_challenge_method", "S256"}});
  if (!Application::OpenURL(url_)) {
    Debug::LogWarning("hub: the browser could not be opened for the sign-in");
    Finish(false, EndReason::Refused);
    return;
  }
  if (timeoutSeconds_ > 0) TimeOut(weak_from_this(), timeoutSeconds_).Forget();
}

void BrowserAuthorize::RegisterCode(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return;
  if (t.find("code=") != std::string::npos) {
    auto q = Query(t);
    RegisterRedirect(q["code"], q.count("state") ? q["state"] : std::string("\x01"));
    return;
  }
  if (!opened_ || finished_ || exchanging_) return;
  Exchange(t);
}

void BrowserAuthorize::RegisterRedirect(const std::string& code, const std::string& state) {
  // Drops answers that come too late or twice, for instance when the user reloads the redirect
  // page.
  if (!opened_ || finished_ || exchanging_) return;
  // Constant-time compare of equal-length texts; anything else is a mismatch.
  const bool match = state.size() == state_.size() && sodium_memcmp(state.data(), state_.data(), state.size()) == 0;
  if (!match) {
    Debug::LogWarning("hub: the sign-in answer does not belong to this request (state mismatch); refused");
    Finish(false, EndReason::Refused);
    return;
  }
  if (code.empty()) {
    Debug::LogWarning("hub: the sign-in answer holds no authorisation code");
    Finish(false, EndReason::Refused);
    return;
  }
  Exchange(code);
}

void BrowserAuthorize::Exchange(const std::string& code) {
  // Until this is cleared, further codes, Cancel and the timeout have no effect, so the exchange
  // alone decides the outcome.
  exchanging_ = true;
  // The coroutine holds a shared pointer, which keeps the sign-in alive until the service has
  // answered. This needs an instance owned by a shared_ptr; on any other, shared_from_this throws.
  auto run = [](std::shared_ptr<BrowserAuthorize> self, std::string c) -> Task<void> {
    bool ok = false;
    try {
      co_await self->client_->ExchangeCode(std::move(c), self->verifier_, self->redirectUri_);
      ok = true;
    } catch (const std::exception& e) {
      Debug::LogWarning(e.what());
    }
    self->exchanging_ = false;
    self->Finish(ok, ok ? EndReason::Registered : EndReason::Refused);
  };
  run(shared_from_this(), code).Forget();
}

void BrowserAuthorize::Cancel() {
  if (!exchanging_) Finish(false, EndReason::Cancelled);
}

Task<void> BrowserAuthorize::TimeOut(std::weak_ptr<BrowserAuthorize> weak, double seconds) {
  const CancellationToken token = timer_.Token();
  try {
    co_await Delay(seconds, true, token);
  } catch (const OperationCanceledException&) {
    co_return;
  }
  // The sign-in may have been destroyed during the wait, so members are reached only through the
  // locked pointer.
  auto self = weak.lock();
  if (!self || self->finished_ || self->exchanging_) co_return;
  Debug::LogWarningFormat("hub: the browser sign-in got no code within {} s and was ended", seconds);
  self->Finish(false, EndReason::TimedOut);
}

void BrowserAuthorize::Finish(bool result, EndReason reason) {
  if (finished_) return;
  finished_ = true;
  endReason_ = reason;
  timer_.Cancel();
  listener_.reset();
  // The callback is moved out and called last: it sees the final state, and it may drop its
  // reference to this sign-in or call back into it.
  auto cb = std::move(onRegistered_);
  onRegistered_ = nullptr;
  if (cb) cb(result);
}

}  // namespace engine::hosting
