#include "tools/hub-sim/HubSim.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <httplib.h>

#include "stb_image_write.h"

namespace hubsim {

using nlohmann::json;

namespace {

// Returns the given number of random bytes as URL-safe base64 without padding, so the result can
// go into a query string unescaped. 24 bytes give 32 characters, 32 bytes give 43.
std::string Random(size_t bytes) {
  std::vector<unsigned char> b(bytes);
  randombytes_buf(b.data(), b.size());
  // The encoded length counts a terminating NUL, which the resize below cuts off again; left in,
  // it would become part of the token and break comparisons.
  std::string out(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), b.data(), b.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// The PKCE S256 transform: SHA-256 of the verifier, then unpadded URL-safe base64, 43 characters
// for the 32-byte digest. The encoding must match the client's exactly, because /oauth/token
// compares the two as strings.
std::string S256(const std::string& verifier) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
  std::string out(sodium_base64_ENCODED_LEN(sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), h, sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// Encodes an 8 by 8 opaque square of one colour, whatever dimensions the JSON advertises for the
// image.
std::string Png(unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> px(8 * 8 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = 255;
  }
  std::string out;
  // The callback has to be a plain function pointer, so the lambda captures nothing and reaches
  // the output string through the context argument. The last argument is the row stride, 8 pixels
  // of 4 bytes.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, 8, 8, 4, px.data(), 8 * 4);
  return out;
}

// What an authorization code was issued for; the token exchange must present the same redirect URI
// and a verifier that hashes to the challenge.
struct Code {
  std::string userId, clientId, redirectUri, challenge;
  // A spent code stays in the map with this set, so a second exchange fails with invalid_grant
  // just as an unknown code does.
  bool used = false;
};

// A grant to download one model. userId limits who may use or delete it through the API, while
// signature alone opens the /storage address.
struct Licence {
  std::string modelId, userId, signature;
};

}  // namespace

struct HubSim::Impl {
  // Set in the constructor before any route exists and not changed afterwards, so it is read
  // without the mutex.
  Options options;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Guards the data and switches below. Authorize and ModelJson touch that data without locking,
  // so their callers must already hold it; the mutex is not recursive, and locking again inside
  // them would deadlock.
  mutable std::mutex mutex;
  std::map<std::string, SimUser> users;
  std::vector<SimModel> models;
  // The account that /oauth/authorize signs in, with no login page. The first user added takes
  // this place until SetBrowserUser names another.
  std::string browserUser;
  std::map<std::string, Code> codes;
  std::map<std::string, std::string> accessTokens;   // token -> user
  std::map<std::string, std::string> refreshTokens;  // token -> user
  std::map<std::string, Licence> licences;
  std::vector<RecordedRequest> requests;
  bool rateLimited = false;
  // A one-shot reply, status and body, that the next call to reach Authorize consumes.
  std::optional<std::pair<int, std::string>> nextBody;
  // When not zero, /storage serves this many filler bytes instead of the model file.
  size_t storagePadding = 0;
  struct ActiveFault {
    Fault fault;
    // Requests left to fail. A positive count runs down and removes the fault at zero; zero or
    // less keeps it until ClearFaults or a replacement.
    int times;
  };
  // Keyed by path prefix, so there is at most one fault for each prefix.
  std::map<std::string, ActiveFault> faults;
  int faultsServed = 0;
  // Wakes simulated stalls early when stopping becomes true; waiters use it with the mutex above.
  std::condition_variable stopped;
  bool stopping = false;
  int tokenGrants = 0, refreshGrants = 0, storageDownloads = 0, nextLicence = 1;
  std::string lastCode;

  // The port is 0 until Start has bound the server, so addresses built before then lead nowhere.
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }

  json UserJson(const SimUser& u) const {
    return {{"id", u.id},
            {"pixiv_user_id", "p" + u.id},
            {"name", u.name},
            {"icon",
             {{"is_default_image", false},
              {"sq170",
               {{"url", Base() + "/images/icon-" + u.id + "-170.png"},
                {"url2x", nullptr},
                {"width", 170},
                {"height", 170}}},
              {"sq50",
               {{"url", Base() + "/images/icon-" + u.id + "-50.png"},
                {"url2x", nullptr},
                {"width", 50},
                {"height", 50}}}}}};
  }

  json Image(const std::string& name, int w, int h) const {
    return {{"url", Base() + "/images/" + name + ".png"}, {"url2x", nullptr}, {"width", w}, {"height", h}};
  }

  // Builds the full JSON for a model as the viewer sees it; only is_hearted depends on the viewer.
  // The owner must have been added with AddUser, because at throws for an unknown id.
  json ModelJson(const SimModel& m, const std::string& viewer) const {
    std::error_code ec;
    // Opening at the end makes tellg return the file size. A file that cannot be opened is
    // reported as size 0 rather than failing the whole reply.
    std::ifstream f(m.vrmPath, std::ios::binary | std::ios::ate);
    const int64_t size = f ? static_cast<int64_t>(f.tellg()) : 0;
    const SimUser& owner = users.at(m.ownerId);
    return {{"id", m.id},
            {"name", m.name.empty() ? json(nullptr) : json(m.name)},
            {"is_private", m.isPrivate},
            {"is_downloadable", true},
            {"is_comment_off", false},
            {"is_other_users_available", m.otherUsersAvailable},
            {"is_other_users_allow_viewer_preview", m.otherUsersAvailable},
            {"is_hearted", m.heartedBy.count(viewer) > 0},
            {"portrait_image",
             {{"is_default_image", false},
              {"original", Image("portrait-" + m.id + "-original", 1024, 1024)},
              {"w600", Image("portrait-" + m.id + "-w600", 600, 600)},
              {"w300", Image("portrait-" + m.id + "-w300", 300, 300)},
              {"sq600", Image("portrait-" + m.id + "-sq600", 600, 600)},
              {"sq300", Image("portrait-" + m.id + "-sq300", 300, 300)},
              {"sq150", Image("portrait-" + m.id + "-sq150", 150, 150)}}},
            {"full_body_image", {{"is_default_image", true}, {"original", Image("body-" + m.id, 512, 1024)}}},
            {"license", m.license},
            {"created_at", "2026-01-01T00:00:00.000+09:00"},
            {"heart_count", static_cast<int64_t>(m.heartedBy.size())},
            {"download_count", 0},
            {"usage_count", 0},
            {"view_count", 0},
            {"published_at", m.isPrivate ? json(nullptr) : json("2026-01-02T00:00:00.000+09:00")},
            {"tags", json::array({{{"name", "sim"}, {"locale", nullptr}, {"en_name", nullptr}, {"ja_name", nullptr}}})},
            {"age_limit", {{"is_r18", false}, {"is_r15", false}, {"is_adult", false}}},
            {"character",
             {{"user", UserJson(owner)},
              {"id", "c" + m.id},
              {"name", m.characterName.empty() ? json(nullptr) : json(m.characterName)},
              {"is_private", m.isPrivate},
              {"created_at", "2026-01-01T00:00:00.000+09:00"},
              {"published_at", nullptr}}},
            {"latest_character_model_version",
             {{"id", "v" + m.id}, {"spec_version", "0.0"}, {"original_file_size", size}, {"vrm_meta", json::object()}}},
            {"character_model_booth_items", json::array()}};
  }

  // Wraps a successful result the way the /api routes answer: data filled, error null. Error below
  // is the reverse, so a client can tell them apart by either field.
  static void Envelope(httplib::Response& res, int status, const json& data) {
    res.status = status;
    res.set_content(json{{"data", data}, {"error", nullptr}, {"rand", "sim"}}.dump(), "application/json");
  }
  static void Error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    res.status = status;
    res.set_content(
        json{{"data", nullptr}, {"error", {{"code", code}, {"message", message}, {"details", json::object()}}}}.dump(),
        "application/json");
  }

  // Checks an API call; the user id, or empty with the response set.
  std::string Authorize(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r{req.method, req.path, req.get_header_value("Authorization"),
                      req.get_header_value("X-Api-Version")};
    // Recorded before any check, so that refused calls show up in Requests too.
    requests.push_back(r);
    // Comes before the checks, so the canned reply goes out even to a call with no valid token,
    // and is cleared so that it serves once.
    if (nextBody) {
      res.status = nextBody->first;
      res.set_content(nextBody->second, "application/json");
      nextBody.reset();
      return {};
    }
    if (r.apiVersion != "11") {
      Error(res, 400, "COMMON_BAD_REQUEST", "X-Api-Version required");
      return {};
    }
    if (rateLimited) {
      Error(res, 429, "TOO_MANY_REQUESTS", "Too many requests. Please retry after a few minutes.");
      return {};
    }
    const std::string prefix = "Bearer ";
    // rfind with position 0 only tests whether the header starts with the prefix, without
    // searching further.
    if (r.authorization.rfind(prefix, 0) != 0) {
      Error(res, 401, "OAUTH_AUTHORIZATION_REQUIRED", "authorization required");
      return {};
    }
    auto it = accessTokens.find(r.authorization.substr(prefix.size()));
    if (it == accessTokens.end()) {
      Error(res, 401, "OAUTH_UNAUTHORIZED", "the access token is invalid");
      return {};
    }
    return it->second;
  }

  // Serves both the account's own models and its hearted ones, newest id first, a page at a time.
  // The page is the smaller of the requested count and options.pageSize.
  void List(const httplib::Request& req, httplib::Response& res, bool hearts) {
    std::lock_guard lock(mutex);
    const std::string user = Authorize(req, res);
    if (user.empty()) return;
    int count = 10;
    // Text that is not a number becomes 0 in atoi and is then raised to 1; anything above 1000 is
    // cut to 1000.
    if (req.has_param("count")) count = std::clamp(std::atoi(req.get_param_value("count").c_str()), 1, 1000);
    const int page = std::min(count, options.pageSize);
    // -1 stands for no bound. The bound is exclusive, so a client passes the last id it received
    // and gets the ones below it.
    const long long maxId = req.has_param("max_id") ? std::atoll(req.get_param_value("max_id").c_str()) : -1;
    std::vector<const SimModel*> all;
    for (const auto& m : models) {
      if (hearts ? m.heartedBy.count(user) > 0 : m.ownerId == user) all.push_back(&m);
    }
    // Ids are compared as numbers, since as text "99" would sort above "101". Model ids should
    // therefore be numeric.
    std::sort(all.begin(), all.end(),
              [](auto* a, auto* b) { return std::atoll(a->id.c_str()) > std::atoll(b->id.c_str()); });
    json data = json::array();
    bool more = false;
    std::string last;
    for (auto* m : all) {
      if (maxId >= 0 && std::atoll(m->id.c_str()) >= maxId) continue;
      // Tested only once a further match turns up, so a last page that is exactly full gets no
      // next link.
      if (static_cast<int>(data.size()) == page) {
        more = true;
        break;
      }
      data.push_back(ModelJson(*m, user));
      last = m->id;
    }
    json body = {{"data", data}, {"error", nullptr}, {"rand", "sim"}};
    // The link repeats the requested count, not the page size used. With models 103, 102 and 101,
    // pageSize 2 and no count given, the first page holds 103 and 102 and links to
    // count=10&max_id=102; following it returns 101 and no link.
    if (more) {
      body["_links"] = {{"next", {{"href", req.path + "?count=" + std::to_string(count) + "&max_id=" + last}}}};
    }
    res.status = 200;
    res.set_content(body.dump(), "application/json");
  }

  // Answers a request a fault is set for; false when none is.
  bool ServeFault(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex);
    auto it = faults.end();
    // Picks the longest matching prefix. With faults on /api and /api/hearts, a request for
    // /api/hearts takes the second, and one for /api/account the first.
    for (auto f = faults.begin(); f != faults.end(); ++f)
      if (req.path.rfind(f->first, 0) == 0 && (it == faults.end() || f->first.size() > it->first.size())) it = f;
    if (it == faults.end()) return false;
    // Copied, because the erase below may destroy the map entry while the fault is still needed.
    const Fault fault = it->second.fault;
    // With times 2 the first request leaves 1 and the second reaches 0 and removes the fault, so
    // the third is routed normally. With times 0 nothing is counted or removed.
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    ++faultsServed;
    requests.push_back(
        {req.method, req.path, req.get_header_value("Authorization"), req.get_header_value("X-Api-Version")});
    switch (fault.kind) {
      case Fault::Kind::Status:
        // Any status other than 429 carries the internal server error code, so a 404 fault does
        // too.
        Error(res, fault.status, fault.status == 429 ? "TOO_MANY_REQUESTS" : "COMMON_INTERNAL_SERVER_ERROR",
              "the simulated service failed");
        if (fault.retryAfter > 0) res.set_header("Retry-After", std::to_string(fault.retryAfter));
        return true;
      case Fault::Kind::DropMidBody: {
        // The full size is announced but only half is ever sent. The floor of 64 keeps the half
        // from being empty, which the write to its first character relies on; bytes 10 gives 64
        // announced and 32 sent.
        const size_t size = std::max<size_t>(fault.bytes, 64);
        // The provider runs after this function has returned, so the buffer is shared with the
        // lambda instead of living on the stack.
        auto half = std::make_shared<std::string>(size / 2, ' ');
        (*half)[0] = '{';
        res.status = 200;
        res.set_content_provider(size, "application/json", [half](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset >= half->size()) return false;  // closes the connection
          sink.write(half->data() + offset, half->size() - offset);
          return true;
        });
        return true;
      }
      case Fault::Kind::StallMidBody: {
        const size_t size = std::max<size_t>(fault.bytes, 64);
        auto half = std::make_shared<std::string>(size / 2, 'x');
        const double seconds = fault.stallSeconds;
        res.status = 200;
        res.set_content_provider(
            size, "application/octet-stream", [this, half, seconds](size_t offset, size_t, httplib::DataSink& sink) {
              // The first call delivers the half; the next one starts at its end and goes on to
              // the stall.
              if (offset < half->size()) {
                sink.write(half->data() + offset, half->size() - offset);
                return true;
              }
              // The lock taken by ServeFault is gone by the time the provider runs, so it takes
              // the mutex itself. The wait releases it, and other requests go on meanwhile.
              std::unique_lock wait(mutex);
              stopped.wait_for(wait, std::chrono::duration<double>(seconds), [this] { return stopping; });
              return false;  // closes the connection
            });
        return true;
      }
      case Fault::Kind::Stall:
        // Waiting gives up the mutex, which is why a unique_lock is used above. The stall ends
        // early when Stop sets stopping.
        stopped.wait_for(lock, std::chrono::duration<double>(fault.stallSeconds), [this] { return stopping; });
        return false;  // then the route answers as usual
      case Fault::Kind::Oversize:
        res.status = 200;
        // The body is filler with a JSON content type, so it is not valid JSON at any size.
        res.set_content(std::string(fault.bytes, 'x'), "application/json");
        return true;
      case Fault::Kind::Malformed:
        res.status = 200;
        // Cut off in the middle of an object, so parsing it must fail although the status is 200.
        res.set_content("{\"data\": [{\"id\": \"1\", ", "application/json");
        return true;
      case Fault::Kind::Redirect:
        res.status = 302;
        res.set_header("Location", fault.location);
        return true;
      case Fault::Kind::Body:
        res.status = fault.status;
        res.set_content(fault.body, "text/html");
        return true;
    }
    return false;
  }

  void Routes() {
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      return ServeFault(req, res) ? httplib::Server::HandlerResponse::Handled
                                  : httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get("/oauth/authorize", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      requests.push_back(
          {req.method, req.path, req.get_header_value("Authorization"), req.get_header_value("X-Api-Version")});
      // A missing parameter reads as an empty string, so the check below treats missing and empty
      // alike.
      auto p = [&](const char* k) { return req.has_param(k) ? req.get_param_value(k) : std::string(); };
      if (p("response_type") != "code" || p("client_id") != options.clientId || p("redirect_uri").empty() ||
          p("state").empty() || p("code_challenge").empty() || p("code_challenge_method") != "S256" ||
          browserUser.empty()) {
        res.status = 400;
        res.set_content("<html><body>invalid authorization request</body></html>", "text/html");
        return;
      }
      const std::string code = Random(24);
      // The user is fixed when the code is issued; a later SetBrowserUser does not change whom
      // this code signs in.
      codes[code] = Code{browserUser, p("client_id"), p("redirect_uri"), p("code_challenge")};
      lastCode = code;
      // The out-of-band address has no page to redirect to, so the code is shown for the user to
      // paste.
      if (p("redirect_uri") == "urn:ietf:wg:oauth:2.0:oob") {
        res.status = 200;
        res.set_content("<html><body><p>Paste this code into the app:</p><code id=\"authorization_code\">" + code +
                            "</code></body></html>",
                        "text/html");
      } else {
        // The code uses only URL-safe characters and goes in as it is, while state is the client's
        // own text and must be percent-encoded to come back unchanged.
        res.status = 302;
        res.set_header("Location", p("redirect_uri") + "?code=" + code +
                                       "&state=" + httplib::detail::encode_query_param(p("state")));
      }
    });

    // Exchanges a code or a refresh token for a new token pair. The version header is checked
    // first, then the client credentials, then the grant, and failures use the bare OAuth error
    // form instead of the /api envelope.
    server.Post("/oauth/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      requests.push_back(
          {req.method, req.path, req.get_header_value("Authorization"), req.get_header_value("X-Api-Version")});
      httplib::Params params;
      // The parameters arrive form-encoded in the body, in the same syntax as a query string.
      httplib::detail::parse_query_text(req.body, params);
      auto p = [&](const char* k) {
        auto it = params.find(k);
        return it == params.end() ? std::string() : it->second;
      };
      auto fail = [&](int status, const char* error) {
        res.status = status;
        res.set_content(json{{"error", error}}.dump(), "application/json");
      };
      if (req.get_header_value("X-Api-Version") != "11") return fail(400, "invalid_request");
      if (p("client_id") != options.clientId || p("client_secret") != options.clientSecret)
        return fail(401, "invalid_client");
      std::string user;
      if (p("grant_type") == "authorization_code") {
        auto it = codes.find(p("code"));
        // All four conditions give the same invalid_grant. A failed attempt does not mark the code
        // as used, so the right verifier still works afterwards.
        if (it == codes.end() || it->second.used || it->second.redirectUri != p("redirect_uri") ||
            it->second.challenge != S256(p("code_verifier"))) {
          return fail(400, "invalid_grant");
        }
        it->second.used = true;
        user = it->second.userId;
        ++tokenGrants;
      } else if (p("grant_type") == "refresh_token") {
        auto it = refreshTokens.find(p("refresh_token"));
        if (it == refreshTokens.end()) return fail(400, "invalid_grant");
        user = it->second;
        // Each refresh token works once; the client must store the new one from this reply, or its
        // next refresh fails. Access tokens issued earlier stay valid.
        refreshTokens.erase(it);  // rotated
        ++refreshGrants;
      } else {
        return fail(400, "unsupported_grant_type");
      }
      const std::string access = Random(32), refresh = Random(32);
      accessTokens[access] = user;
      refreshTokens[refresh] = user;
      res.status = 200;
      res.set_content(json{{"access_token", access},
                           {"token_type", "Bearer"},
                           {"expires_in", options.expiresIn},
                           {"refresh_token", refresh},
                           {"scope", "default"},
                           {"created_at", 0}}
                          .dump(),
                      "application/json");
    });

    server.Get("/api/account", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string user = Authorize(req, res);
      if (user.empty()) return;
      Envelope(res, 200, {{"user_detail", {{"user", UserJson(users.at(user))}, {"is_following", false}}}});
    });
    server.Get("/api/account/character_models",
               [this](const httplib::Request& req, httplib::Response& res) { List(req, res, false); });
    server.Get("/api/hearts", [this](const httplib::Request& req, httplib::Response& res) { List(req, res, true); });
    server.Get(R"(/api/character_models/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string user = Authorize(req, res);
      if (user.empty()) return;
      for (const auto& m : models) {
        // Someone else's private model falls through to the same 404 as an id that does not exist.
        if (m.id == req.matches[1] && (!m.isPrivate || m.ownerId == user))
          return Envelope(res, 200, ModelJson(m, user));
      }
      Error(res, 404, "COMMON_NOT_FOUND", "not found");
    });
    server.Post("/api/download_licenses", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string user = Authorize(req, res);
      if (user.empty()) return;
      // With exceptions turned off, invalid JSON yields a discarded value that is not an object,
      // so it ends in the 400 below.
      json body = json::parse(req.body, nullptr, false);
      if (!body.is_object() || !body.contains("character_model_id") || !body["character_model_id"].is_string()) {
        return Error(res, 400, "COMMON_BAD_REQUEST", "character_model_id required");
      }
      const std::string id = body["character_model_id"];
      for (const auto& m : models) {
        if (m.id != id) continue;
        // Owners may always license their own models; others need one that is public and open to
        // them. In the default data user 1001 gets 403 for 202, but a licence for 203 and for the
        // private 103.
        if (m.ownerId != user && (!m.otherUsersAvailable || m.isPrivate))
          return Error(res, 403, "OAUTH_FORBIDDEN", "not available");
        const std::string lid = std::to_string(nextLicence++);
        licences[lid] = Licence{id, user, Random(16)};
        return Envelope(res, 201,
                        {{"id", lid},
                         {"character_model_id", id},
                         {"character_model_version_id", "v" + id},
                         {"is_public_visibility", !m.isPrivate},
                         {"is_private_visibility", m.isPrivate},
                         {"expires_at", "2099-01-01T00:00:00.000+09:00"}});
      }
      Error(res, 404, "COMMON_NOT_FOUND", "no such model");
    });
    server.Get(R"(/api/download_licenses/(\w+)/download)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string user = Authorize(req, res);
      if (user.empty()) return;
      auto it = licences.find(req.matches[1]);
      // Another user's licence is reported as missing, just like an unknown id.
      if (it == licences.end() || it->second.userId != user)
        return Error(res, 404, "COMMON_NOT_FOUND", "no such licence");
      res.status = 302;
      // The file itself is not sent here; the client has to follow the redirect, and the signature
      // in it replaces the access token.
      res.set_header("Location", Base() + "/storage/" + it->first + "?signature=" + it->second.signature);
    });
    server.Delete(R"(/api/download_licenses/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      const std::string user = Authorize(req, res);
      if (user.empty()) return;
      auto it = licences.find(req.matches[1]);
      if (it == licences.end() || it->second.userId != user)
        return Error(res, 404, "COMMON_NOT_FOUND", "no such licence");
      // This also closes the storage address, since /storage looks the licence up again and then
      // answers 403.
      licences.erase(it);
      Envelope(res, 200, json::object());
    });
    server.Get(R"(/storage/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      // No Authorization header is needed here, but it is recorded, which shows whether a client
      // carried its token along on the redirect.
      requests.push_back(
          {req.method, req.path, req.get_header_value("Authorization"), req.get_header_value("X-Api-Version")});
      auto it = licences.find(req.matches[1]);
      if (it == licences.end() || req.get_param_value("signature") != it->second.signature) {
        res.status = 403;
        res.set_content("<Error><Code>AccessDenied</Code></Error>", "application/xml");
        return;
      }
      std::string path;
      for (const auto& m : models)
        if (m.id == it->second.modelId) path = m.vrmPath;
      // A file that cannot be read gives an empty body, still with status 200 and still counted as
      // a download.
      std::ifstream f(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // Replaces the file's content rather than extending it. The original_file_size in the model
      // JSON still describes the real file.
      if (storagePadding) bytes.assign(storagePadding, 'x');
      ++storageDownloads;
      res.status = 200;
      res.set_content(std::move(bytes), "application/octet-stream");
    });
    server.Get(R"(/images/([\w-]+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      requests.push_back(
          {req.method, req.path, req.get_header_value("Authorization"), req.get_header_value("X-Api-Version")});
      const std::string name = req.matches[1];
      // Image names contain the user or model id, so an id containing "broken" makes its images
      // fail with an empty 404.
      if (name.find("broken") != std::string::npos) {
        res.status = 404;
        return;
      }
      // The hash gives one name the same colour throughout a run. A shade of 200 gives red 200,
      // green 128 and blue 55.
      const unsigned char shade = static_cast<unsigned char>(std::hash<std::string>{}(name)&0xff);
      res.status = 200;
      res.set_content(Png(shade, 128, static_cast<unsigned char>(255 - shade)), "image/png");
    });
  }
};

HubSim::HubSim() : HubSim(Options{}) {}
HubSim::HubSim(Options options) : impl_(std::make_unique<Impl>()) {
  // libsodium must be initialised before Random is used. A return of 1 means it already was, so
  // only negative values are failures.
  if (sodium_init() < 0) throw std::runtime_error("hub-sim: libsodium cannot be initialised");
  impl_->options = std::move(options);
  impl_->Routes();
}
HubSim::~HubSim() { Stop(); }

void HubSim::AddUser(SimUser user) {
  std::lock_guard lock(impl_->mutex);
  // Must come before the move below, which leaves user without its id. Adding an id again replaces
  // the stored user.
  if (impl_->browserUser.empty()) impl_->browserUser = user.id;
  impl_->users[user.id] = std::move(user);
}
// Nothing checks the model here: its id should be unique and its owner added before a request
// needs the model's JSON.
void HubSim::AddModel(SimModel model) {
  std::lock_guard lock(impl_->mutex);
  impl_->models.push_back(std::move(model));
}

void HubSim::AddDefaultData(const std::string& avatarPath, const std::string& dir) {
  AddUser({"1001", "Aster"});
  AddUser({"1002", "Bryn"});
  // All six arguments have the same type, so swapped ones compile silently; note that violent
  // comes before sexual. Modification and redistribution are the same for every default model.
  auto lic = [](const char* allowed, const char* violent, const char* sexual, const char* corp, const char* personal,
                const char* credit) {
    return json{{"modification", "allow"},
                {"redistribution", "disallow"},
                {"credit", credit},
                {"characterization_allowed_user", allowed},
                {"sexual_expression", sexual},
                {"violent_expression", violent},
                {"corporate_commercial_use", corp},
                {"personal_commercial_use", personal}};
  };
  // Aster's own models (one private and not for others), one also hearted; Bryn's models hearted by Aster.
  AddModel({"103",
            "Summer",
            "Tessaline",
            "1001",
            true,
            false,
            avatarPath,
            lic("author", "disallow", "disallow", "disallow", "nonprofit", "necessary"),
            {"1001"}});
  AddModel({"102",
            "Plain",
            "Tessaline",
            "1001",
            false,
            true,
            dir + "/terms-Everyone-Allow-Allow-Allow.vrm",
            lic("everyone", "allow", "allow", "allow", "profit", "unnecessary"),
            {}});
  AddModel({"101",
            "First",
            "",
            "1001",
            false,
            true,
            dir + "/terms-Everyone-Disallow-Disallow-Disallow.vrm",
            lic("everyone", "disallow", "disallow", "disallow", "disallow", "default"),
            {}});
  AddModel({"203",
            "Casual",
            "Bryn's Kit",
            "1002",
            false,
            true,
            dir + "/terms-Everyone-Allow-Allow-Allow.vrm",
            lic("everyone", "allow", "disallow", "allow", "nonprofit", "necessary"),
            {"1001"}});
  // The terms served come from this argument and are not read from the VRM file, so the two may
  // differ, as they do here.
  AddModel({"202",
            "Closed",
            "Bryn's Kit",
            "1002",
            false,
            false,
            dir + "/terms-Everyone-Allow-Allow-Allow.vrm",
            lic("author", "disallow", "disallow", "disallow", "disallow", "necessary"),
            {"1001"}});
  AddModel({"201",
            "Formal",
            "Bryn's Kit",
            "1002",
            false,
            true,
            avatarPath,
            lic("everyone", "disallow", "disallow", "default", "profit", "Necessary"),
            {"1001"}});
}

bool HubSim::Start() {
  // Calling Start on a running server changes nothing and keeps its port.
  if (impl_->thread.joinable()) return true;
  // Binding happens before the thread starts, so the port is known, and a failure can be returned,
  // without waiting on the thread.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) return false;
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() is a no-op until the loop runs, so Start returns only once it does.
  while (!impl_->server.is_running()) std::this_thread::yield();
  return true;
}

// Safe to call twice, as the destructor does after an explicit Stop, because a joined thread is no
// longer joinable.
void HubSim::Stop() {
  if (!impl_->thread.joinable()) return;
  {
    // The flag changes under the mutex so that a stall cannot test it and then miss the
    // notification. The lock is released before the join, since handlers still running need it to
    // finish.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopped.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

int HubSim::port() const { return impl_->port; }
std::string HubSim::baseUrl() const { return impl_->Base(); }
const HubSim::Options& HubSim::options() const { return impl_->options; }

// Call it after Start, because base_url contains the port. The version is the one Authorize and
// /oauth/token insist on.
json HubSim::ClientConfig(const std::string& redirectUri) const {
  return {{"client_id", impl_->options.clientId},
          {"client_secret", impl_->options.clientSecret},
          {"redirect_uri", redirectUri},
          {"scope", "default"},
          {"base_url", baseUrl()},
          {"api_version", "11"}};
}

// Affects later authorizations only; codes and tokens already issued keep their user. The id
// should belong to an added user, as /api/account looks it up with at.
void HubSim::SetBrowserUser(const std::string& userId) {
  std::lock_guard lock(impl_->mutex);
  impl_->browserUser = userId;
}
// Drops the access tokens of all users, so their next /api call gets 401, while refresh tokens
// still work and can fetch new ones.
void HubSim::ExpireAccessTokens() {
  std::lock_guard lock(impl_->mutex);
  impl_->accessTokens.clear();
}
// The next refresh fails with invalid_grant, but access tokens already issued go on working.
void HubSim::RevokeRefreshTokens() {
  std::lock_guard lock(impl_->mutex);
  impl_->refreshTokens.clear();
}
// Holds until switched off, and touches only routes that go through Authorize, not /oauth,
// /storage or /images.
void HubSim::SetRateLimited(bool limited) {
  std::lock_guard lock(impl_->mutex);
  impl_->rateLimited = limited;
}
// Calling this again before the reply is used replaces it; replies do not queue up.
void HubSim::SetNextApiBody(int status, std::string body) {
  std::lock_guard lock(impl_->mutex);
  impl_->nextBody = std::make_pair(status, std::move(body));
}
void HubSim::SetStoragePadding(size_t bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->storagePadding = bytes;
}
// Setting a fault on a prefix that already has one replaces both the fault and its remaining
// count.
void HubSim::SetFault(const std::string& pathPrefix, Fault fault, int times) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults[pathPrefix] = Impl::ActiveFault{std::move(fault), times};
}
void HubSim::ClearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}
// Includes plain stalls, after which the route still gives its usual answer.
int HubSim::faultsServed() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->faultsServed;
}
// Returns a copy, so the caller can go through it while server threads keep recording.
std::vector<RecordedRequest> HubSim::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}
void HubSim::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}
// Counts successful code exchanges only; refreshes are counted apart and refused attempts not at
// all.
int HubSim::tokenGrants() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->tokenGrants;
}
int HubSim::refreshGrants() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->refreshGrants;
}
int HubSim::storageDownloads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->storageDownloads;
}
// The latest code from /oauth/authorize, whether or not it has been exchanged; empty before the
// first one.
std::string HubSim::lastIssuedCode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastCode;
}

}  // namespace hubsim
