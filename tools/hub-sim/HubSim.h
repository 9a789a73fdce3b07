#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hubsim {

struct SimUser {
  std::string id;
  std::string name;
};

struct SimModel {
  std::string id;  // numeric text: lists are ordered by id, newest (largest) first
  std::string name;
  std::string characterName;
  std::string ownerId;
  bool isPrivate = false;
  bool otherUsersAvailable = true;
  std::string vrmPath;
  nlohmann::json license = nlohmann::json::object();
  std::set<std::string> heartedBy;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string authorization;
  std::string apiVersion;
};

// A way for the server to misbehave on a request, as a bad network or a troubled service does.
struct Fault {
  enum class Kind {
    Status,        // `status` with an error envelope (and Retry-After when retryAfter > 0)
    DropMidBody,   // 200, announces a body of `bytes` (at least 64) and closes the connection halfway
    Stall,         // sends nothing for `stallSeconds` (or until the server stops), then answers normally
    StallMidBody,  // 200, announces a body of `bytes` (at least 64), sends half, then nothing for `stallSeconds` (or
                   // until the server stops) and closes the connection
    Oversize,      // 200 with `bytes` bytes of filler
    Malformed,     // 200 with a body that is not JSON
    Redirect,      // 302 to `location`
    Body,          // `status` with `body` as it is
  };
  Kind kind = Kind::Status;
  int status = 500;
  int retryAfter = 0;
  size_t bytes = 0;
  double stallSeconds = 0;
  std::string location;
  std::string body;

  static Fault StatusOf(int status, int retryAfter = 0) {
    Fault f;
    f.status = status;
    f.retryAfter = retryAfter;
    return f;
  }
  static Fault Of(Kind kind, size_t bytes = 0) {
    Fault f;
    f.kind = kind;
    f.bytes = bytes;
    return f;
  }
  static Fault StallFor(double seconds) {
    Fault f = Of(Kind::Stall);
    f.stallSeconds = seconds;
    return f;
  }
  static Fault StallMidBodyFor(double seconds, size_t bytes) {
    Fault f = Of(Kind::StallMidBody, bytes);
    f.stallSeconds = seconds;
    return f;
  }
  static Fault RedirectTo(std::string location) {
    Fault f = Of(Kind::Redirect);
    f.location = std::move(location);
    return f;
  }
  static Fault BodyOf(int status, std::string body) {
    Fault f = Of(Kind::Body);
    f.status = status;
    f.body = std::move(body);
    return f;
  }
};

// The hosting service's protocol on 127.0.0.1 (an ephemeral port): OAuth 2.0 with state and PKCE S256, the REST
// envelope, paging through `_links.next`, download licences with a 302 to presigned storage. Thread-safe.
class HubSim {
 public:
  struct Options {
    std::string clientId = "quillora-sim-client";
    std::string clientSecret = "sim-client-secret-0123456789";
    int pageSize = 2;  // the most items per page, whatever `count` asks
    int64_t expiresIn = 3600;
  };

  HubSim();
  explicit HubSim(Options options);
  ~HubSim();
  HubSim(const HubSim&) = delete;
  HubSim& operator=(const HubSim&) = delete;

  void AddUser(SimUser user);
  void AddModel(SimModel model);
  // Two accounts and six models over the given VRM files (the avatar and the usage-term variants).
  void AddDefaultData(const std::string& avatarPath, const std::string& testModelsDir);

  bool Start();
  void Stop();
  int port() const;
  std::string baseUrl() const;
  const Options& options() const;
  // The hub.json a client needs for this server.
  nlohmann::json ClientConfig(const std::string& redirectUri = "urn:ietf:wg:oauth:2.0:oob") const;

  // The account signed in on the simulated web site (who approves the authorisation).
  void SetBrowserUser(const std::string& userId);
  // Every access token issued so far stops working (401 until refreshed).
  void ExpireAccessTokens();
  void RevokeRefreshTokens();
  void SetRateLimited(bool limited);
  // Answers the next API calls with this raw body and status (then back to normal); for malformed records.
  void SetNextApiBody(int status, std::string body);
  // A body this large for the model downloads (cap tests); 0: the file itself.
  void SetStoragePadding(size_t bytes);
  // Requests whose path starts with pathPrefix ("/api/hearts", "/storage/", …) meet `fault`: the next `times`
  // ones, or every one until cleared (times < 0). The latest fault set for a prefix replaces the earlier one.
  void SetFault(const std::string& pathPrefix, Fault fault, int times = -1);
  void ClearFaults();
  // Requests a fault has answered so far.
  int faultsServed() const;

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  int tokenGrants() const;
  int refreshGrants() const;
  int storageDownloads() const;
  std::string lastIssuedCode() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hubsim
