#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/hosting/OAuthClient.h"
#include "engine/hosting/SDKConfiguration.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace engine::hosting {

// One browser sign-in: the authorisation URL (fresh `state`, PKCE S256) opened in the system browser, then the
// code the user brings back: pasted (the out-of-band redirect), or received by a listener on 127.0.0.1 when the
// registered redirect URI is a loopback one. Main thread.
class BrowserAuthorize : public std::enable_shared_from_this<BrowserAuthorize> {
 public:
  enum class EndReason { Open, Registered, Refused, Cancelled, TimedOut };

  static std::shared_ptr<BrowserAuthorize> GenerateInstance(const SDKConfiguration& configuration);
  explicit BrowserAuthorize(std::shared_ptr<OAuthClient> client);

  // Opens the browser; onRegistered(true) once a code has been exchanged for tokens, false when the browser
  // cannot be opened, the code is refused or `state` does not match. Reports once.
  void OpenBrowser(std::function<void(bool)> onRegistered);
  // What the user pasted: the bare code the service showed, or the whole redirect address
  // (…?code=…&state=…), whose state must match.
  void RegisterCode(const std::string& text);
  // A redirect that reached a loopback listener.
  void RegisterRedirect(const std::string& code, const std::string& state);
  // The user gave up: ends the sign-in with false (an exchange already under way still ends it).
  void Cancel();
  // A sign-in still waiting for its code this long after OpenBrowser ends with false; 0: no limit.
  void SetTimeout(double seconds) { timeoutSeconds_ = seconds; }
  EndReason endReason() const { return endReason_; }

  const std::string& authorizeUrl() const { return url_; }
  bool finished() const { return finished_; }
  // The redirect URI this sign-in sends: the registered one, with the listener's port when it has none.
  const std::string& redirectUri() const { return redirectUri_; }
  ~BrowserAuthorize();

 private:
  struct LoopbackListener;
  void Finish(bool result, EndReason reason);
  Task<void> TimeOut(std::weak_ptr<BrowserAuthorize> self, double seconds);
  void Exchange(const std::string& code);
  bool StartListener();

  std::shared_ptr<OAuthClient> client_;
  std::function<void(bool)> onRegistered_;
  std::string state_;
  std::string verifier_;
  std::string url_;
  std::string redirectUri_;
  std::unique_ptr<LoopbackListener> listener_;
  bool opened_ = false;
  bool exchanging_ = false;
  bool finished_ = false;
  double timeoutSeconds_ = 0;
  EndReason endReason_ = EndReason::Open;
  CancellationTokenSource timer_;
};

// PKCE and state helpers (RFC 7636): base64url without padding.
struct Pkce {
  static std::string RandomToken(size_t bytes);
  static std::string ChallengeS256(const std::string& verifier);
};

}  // namespace engine::hosting
