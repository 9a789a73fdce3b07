#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace engine::net {

enum class HttpErrorKind { None, InvalidUrl, Network, Timeout, Canceled, TooLarge };

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Off by default: a caller that needs the target of a redirect reads Location and decides what to send there.
  bool followRedirects = false;
  double timeoutSeconds = 60;  // the whole exchange; 0: no limit
  double connectTimeoutSeconds = 15;
  // 0: off; else the exchange ends (Timeout) once no byte went either way for this long, however long it took.
  double stallTimeoutSeconds = 0;
  // The body is cut off (and the request fails with TooLarge) beyond this many bytes.
  size_t maxResponseBytes = size_t{256} << 20;
  // (received, expected total or 0 when unknown). Called on the worker thread by Perform; SendAsync hands it to
  // the main thread.
  std::function<void(uint64_t, uint64_t)> onProgress;
  CancellationToken cancel;
};

struct HttpResponse {
  long status = 0;
  std::map<std::string, std::string> headers;  // names in lower case; the last value of a repeated header
  std::vector<uint8_t> body;
  HttpErrorKind errorKind = HttpErrorKind::None;
  std::string error;  // transport error text; empty when the exchange completed (whatever the status)

  bool transportOk() const { return errorKind == HttpErrorKind::None; }
  bool ok() const { return transportOk() && status >= 200 && status < 300; }
  std::string Header(std::string_view lowerName) const;
  std::string BodyText() const { return std::string(body.begin(), body.end()); }
};

// A failed exchange as an error: transport failures and, for the helpers that want a success, HTTP statuses.
class HttpException : public std::runtime_error {
 public:
  HttpException(const std::string& message, HttpErrorKind kind, long status)
      : std::runtime_error(message), kind_(kind), status_(status) {}
  HttpErrorKind kind() const { return kind_; }
  long status() const { return status_; }

 private:
  HttpErrorKind kind_;
  long status_;
};

class HttpClient {
 public:
  // https anywhere; plain http only to a loopback host (127.0.0.0/8, localhost, [::1]).
  static bool IsAllowedUrl(std::string_view url);
  static bool IsLoopbackUrl(std::string_view url);
  // Scheme, host and port of an absolute URL ("https://a.b:8443"); empty when it is not one.
  static std::string Origin(std::string_view url);
  // A reference resolved against a base URL: absolute references pass, "/x" takes the base's origin.
  static std::string Resolve(std::string_view base, std::string_view reference);
  static std::string UrlEncode(std::string_view text);
  static std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& fields);

  // Blocking exchange on the calling thread. Never throws for network trouble: the response tells.
  static HttpResponse Perform(const HttpRequest& request);

  // The exchange on a worker thread; the task completes on the main thread (progress reports too). A cancelled
  // token ends it as canceled; other failures are in the response.
  static Task<HttpResponse> SendAsync(HttpRequest request);
  // Exchanges started by SendAsync whose completion has not reached the main thread yet (shutdown, tests).
  static int InFlightCount();

  // GET of the body; faults with HttpException for transport failures and non-2xx statuses.
  static Task<std::vector<uint8_t>> GetBytesAsync(std::string url,
                                                  std::function<void(uint64_t, uint64_t)> onProgress = {},
                                                  CancellationToken cancel = {}, size_t maxBytes = size_t{256} << 20,
                                                  double timeoutSeconds = 60);

  static HttpRequest PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields);
  static HttpRequest PostJson(std::string url, std::string json);
  static HttpRequest Delete(std::string url);
};

}  // namespace engine::net
