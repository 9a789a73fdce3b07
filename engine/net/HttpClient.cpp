/*
 * Runs HTTP exchanges through libcurl, either blocking in Perform or on a worker thread through
 * SendAsync. Perform checks the URL, sets up one curl handle and lets the callbacks fill the
 * response; a callback that stops the transfer leaves its reason in a Transfer, which Perform
 * turns into an error kind. SendAsync wraps Perform and posts progress and completion to the main
 * thread, and GetBytesAsync builds on it and turns failures into exceptions. The URL checks and
 * Resolve share one splitter. Across exchanges the shared state here is the one-time curl setup
 * and the in-flight counter.
 */
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/net/LoopbackHosts.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/tasks/ThreadPool.h"

namespace engine::net {

namespace {

// Perform can run on several threads at once, so call_once makes the global setup happen once and
// holds other callers until it is done.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 127 can be as plain char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Check ok before using the other fields: a rejected URL can leave some of them filled in.
struct UrlParts {
  std::string scheme, host, port, rest;
  bool ok = false;
};

UrlParts Split(std::string_view url) {
  UrlParts p;
  const size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return p;
  p.scheme = Lower(url.substr(0, colon));
  std::string_view after = url.substr(colon + 3);
  const size_t end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, end);
  p.rest = end == std::string_view::npos ? "" : std::string(after.substr(end));
  if (authority.find('@') != std::string_view::npos) return p;  // no credentials in URLs
  // An IPv6 address has colons of its own, so the port is looked for only after the closing
  // bracket. The brackets stay part of host, which is why IsLoopbackHost compares with "[::1]".
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return p;
    p.host = Lower(authority.substr(0, close + 1));
    std::string_view tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail.front() != ':') return p;
      p.port = std::string(tail.substr(1));
    }
  } else {
    const size_t c = authority.find(':');
    p.host = Lower(authority.substr(0, c));
    if (c != std::string_view::npos) p.port = std::string(authority.substr(c + 1));
  }
  if (p.host.empty()) return p;
  for (char ch : p.port)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return p;
  p.ok = true;
  return p;
}

// Expects a host as Split returns it, in lower case and with IPv6 brackets.
bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 in dotted form only.
  if (host.rfind("127.", 0) != 0) return false;
  int dots = 0;
  for (char c : host) {
    if (c == '.') {
      ++dots;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      // A letter means a DNS name that merely starts with "127.", such as 127.0.0.1.example, which
      // could resolve anywhere.
      return false;
    }
  }
  return dots == 3;
}

// State of one exchange, shared by the curl callbacks and Perform. It borrows the request and
// response, which must outlive the transfer. The flags are needed because curl reports an abort by
// a callback only with a general code.
struct Transfer {
  const HttpRequest* request;
  HttpResponse* response;
  bool tooLarge = false;
  bool canceled = false;
  bool stalled = false;
  // No real count starts at this value, so the first bytes to arrive are always reported.
  uint64_t lastReported = UINT64_MAX;
  uint64_t moved = 0;  // bytes sent and received when lastMovedAt was taken
  // The stall clock starts before the connection is made, so time spent connecting counts as
  // silence too.
  std::chrono::steady_clock::time_point lastMovedAt = std::chrono::steady_clock::now();
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Checked before appending, so the body never grows past the limit: with a limit of 10 and 8
  // bytes held, a chunk of 4 is dropped whole.
  if (t->response->body.size() + n > t->request->maxResponseBytes) {
    t->tooLarge = true;
    return 0;  // makes curl fail the transfer
  }
  t->response->body.insert(t->response->body.end(), data, data + n);
  return n;
}

// curl calls this once per header line and fails the transfer unless the full length is returned,
// so lines that are ignored return n as well.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    t->response->headers.clear();  // a followed redirect starts a new header block
    return n;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // Header looks names up exactly as given, so it depends on the lower-casing done here.
    t->response->headers[Lower(line.substr(0, colon))] = std::string(value);
  }
  return n;
}

// A nonzero return aborts the transfer. curl also calls this while no data moves, which is what
// lets a cancellation or a stall be noticed on a silent connection.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->cancel.IsCancellationRequested()) {
    t->canceled = true;
    return 1;
  }
  if (t->request->stallTimeoutSeconds > 0) {
    const auto now = std::chrono::steady_clock::now();
    const uint64_t moved = static_cast<uint64_t>(dlnow) + static_cast<uint64_t>(ulnow);
    // Tested for difference and not for growth, so counters that start over also count as
    // movement.
    if (moved != t->moved) {
      t->moved = moved;
      t->lastMovedAt = now;
    } else if (std::chrono::duration<double>(now - t->lastMovedAt).count() > t->request->stallTimeoutSeconds) {
      t->stalled = true;
      return 1;
    }
  }
  if (t->request->onProgress && static_cast<uint64_t>(dlnow) != t->lastReported && dlnow > 0) {
    t->lastReported = static_cast<uint64_t>(dlnow);
    t->request->onProgress(static_cast<uint64_t>(dlnow), static_cast<uint64_t>(dltotal));
  }
  return 0;
}

}  // namespace

std::string HttpResponse::Header(std::string_view lowerName) const {
  auto it = headers.find(std::string(lowerName));
  // A missing header and one with an empty value both come back as an empty string.
  return it == headers.end() ? std::string() : it->second;
}

bool HttpClient::IsLoopbackUrl(std::string_view url) {
  UrlParts p = Split(url);
  return p.ok && (p.scheme == "http" || p.scheme == "https") && IsLoopbackHost(p.host);
}

bool HttpClient::IsAllowedUrl(std::string_view url) {
  UrlParts p = Split(url);
  if (!p.ok) return false;
  if (p.scheme == "https") return true;
  return p.scheme == "http" && IsLoopbackHost(p.host);
}

std::string HttpClient::Origin(std::string_view url) {
  UrlParts p = Split(url);
  if (!p.ok) return {};
  return p.scheme + "://" + p.host + (p.port.empty() ? "" : ":" + p.port);
}

std::string HttpClient::Resolve(std::string_view base, std::string_view reference) {
  if (Split(reference).ok) return std::string(reference);
  // Has to come before the single slash test, which would also match "//host/x" and put it under
  // the base's own host.
  if (reference.rfind("//", 0) == 0) return Split(base).scheme + ":" + std::string(reference);
  if (!reference.empty() && reference.front() == '/') return Origin(base) + std::string(reference);
  // A relative path: beside the base's last segment.
  std::string b(base.substr(0, base.find_first_of("?#")));
  const std::string origin = Origin(base);
  const size_t slash = b.rfind('/');
  if (slash == std::string::npos || slash < origin.size()) return origin + "/" + std::string(reference);
  return b.substr(0, slash + 1) + std::string(reference);
}

// Works byte by byte, so each byte of a UTF-8 character gets its own escape; a space becomes %20.
std::string HttpClient::UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High four bits first, then the low four: '/' is 0x2F and becomes %2F.
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Keeps the order of the fields and any repeated names. ("a", "x y") and ("b", "1&2") give
// "a=x%20y&b=1%262".
std::string HttpClient::FormEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out.push_back('&');
    out += UrlEncode(k) + "=" + UrlEncode(v);
  }
  return out;
}

HttpResponse HttpClient::Perform(const HttpRequest& request) {
  HttpResponse response;
  if (!IsAllowedUrl(request.url)) {
    response.errorKind = HttpErrorKind::InvalidUrl;
    response.error = "refused URL: only https, or http to a loopback host";
    return response;
  }
  if (request.cancel.IsCancellationRequested()) {
    response.errorKind = HttpErrorKind::Canceled;
    response.error = "canceled";
    return response;
  }
  GlobalInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.errorKind = HttpErrorKind::Network;
    response.error = "curl_easy_init failed";
    return response;
  }
  // curl holds plain pointers to this object and to errorBuffer, so both must stay in scope until
  // the handle is cleaned up.
  Transfer transfer{&request, &response};
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const auto& [k, v] : request.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
  // An empty value removes the "Expect: 100-continue" header that curl may add to uploads, and
  // with it the wait for the server's interim answer.
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for timeouts, which do not suit a process with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // Progress callbacks are off by default; without this OnProgress would not run, and neither
  // cancellation nor the stall limit would work.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Lets curl refuse early when the server announces its size; OnBody enforces the limit when no
  // size is announced.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
  if (request.followRedirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Redirects may not downgrade to plain http, except between loopback test servers.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, IsLoopbackUrl(request.url) ? "http,https" : "https");
  }
  // A host this run serves itself: connect to loopback and trust only its certificate, for this handle only.
  curl_slist* connectTo = nullptr;
  std::optional<LoopbackHosts::Route> route;
  const UrlParts parts = Split(request.url);
  if (parts.scheme == "https") route = LoopbackHosts::Find(parts.host, parts.port);
  if (route) {
    connectTo = curl_slist_append(connectTo, (parts.host + ":443:127.0.0.1:" + std::to_string(route->port)).c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    // Keeps a proxy set in the environment from taking over this connection.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, parts.host.c_str());
    curl_blob ca{route->certificatePem.data(), route->certificatePem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    // A redirect would leave the served host with its trust still in place.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  }
  if (request.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    // Tells curl that no body will follow; just naming the method HEAD would leave it waiting for
    // one.
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A DELETE without a body sends none, while other methods such as POST send even an empty one.
    if (request.method != "DELETE" || !request.body.empty()) {
      // The explicit size lets a body contain zero bytes. curl does not copy the data given next,
      // so request.body must stay unchanged during the transfer.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    }
  }

  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  // The flags are tested before rc because an abort by a callback also sets a failing rc and would
  // otherwise be reported as a network error.
  if (transfer.canceled) {
    response.errorKind = HttpErrorKind::Canceled;
    response.error = "canceled";
  } else if (transfer.stalled) {
    response.errorKind = HttpErrorKind::Timeout;
    response.error = fmt::format("stalled: nothing arrived for {:g} s", request.stallTimeoutSeconds);
    response.body.clear();
  } else if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    response.errorKind = HttpErrorKind::TooLarge;
    response.error = "response larger than " + std::to_string(request.maxResponseBytes) + " bytes";
    response.body.clear();
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    response.errorKind = HttpErrorKind::Timeout;
    response.error = "timed out";
  } else if (rc != CURLE_OK) {
    response.errorKind = HttpErrorKind::Network;
    // curl does not fill the buffer for every failure, hence the general text as a fallback.
    response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
  }
  // The lists must last until the transfer is over, as curl uses them without copying.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  curl_slist_free_all(connectTo);
  return response;
}

namespace {
std::atomic<int> inFlight{0};
}  // namespace

int HttpClient::InFlightCount() { return inFlight.load(std::memory_order_acquire); }

Task<HttpResponse> HttpClient::SendAsync(HttpRequest request) {
  TaskCompletionSource<HttpResponse> source;
  // Counted before the work is queued, so an exchange still waiting for a worker is included.
  inFlight.fetch_add(1, std::memory_order_acq_rel);
  if (request.onProgress) {
    // The callback moves into shared ownership, so each queued report holds a pointer to it and
    // stays valid after the request is gone.
    auto user = std::make_shared<std::function<void(uint64_t, uint64_t)>>(std::move(request.onProgress));
    request.onProgress = [user](uint64_t now, uint64_t total) {
      PostToMainThread([user, now, total] { (*user)(now, total); });
    };
  }
  auto shared = std::make_shared<HttpRequest>(std::move(request));
  ThreadPool::Post([shared, source]() mutable {
    auto response = std::make_shared<HttpResponse>(Perform(*shared));
    // Completion goes behind the progress reports already queued for the main thread.
    PostToMainThread([source, response]() mutable {
      // Lowered before the task completes, so code resumed by the completion no longer sees this
      // exchange in the count.
      inFlight.fetch_sub(1, std::memory_order_acq_rel);
      if (response->errorKind == HttpErrorKind::Canceled) {
        source.TrySetCanceled();
      } else {
        // Timeouts and network errors also complete the task normally; the awaiting code has to
        // look at errorKind.
        source.TrySetResult(std::move(*response));
      }
    });
  });
  return source.Task();
}

// Parameters are taken by value because the coroutine's frame must own them once it starts.
Task<std::vector<uint8_t>> HttpClient::GetBytesAsync(std::string url,
                                                     std::function<void(uint64_t, uint64_t)> onProgress,
                                                     CancellationToken cancel, size_t maxBytes, double timeoutSeconds) {
  HttpRequest request;
  request.timeoutSeconds = timeoutSeconds;
  request.url = std::move(url);
  request.onProgress = std::move(onProgress);
  request.cancel = std::move(cancel);
  request.maxResponseBytes = maxBytes;
  HttpResponse response = co_await SendAsync(std::move(request));
  if (!response.transportOk()) throw HttpException(response.error, response.errorKind, response.status);
  if (!response.ok())
    throw HttpException("HTTP " + std::to_string(response.status), HttpErrorKind::None, response.status);
  co_return std::move(response.body);
}

// Only builds the request; the caller can still adjust it before passing it to Perform or
// SendAsync.
HttpRequest HttpClient::PostForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = FormEncode(fields);
  r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  return r;
}

HttpRequest HttpClient::PostJson(std::string url, std::string json) {
  HttpRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(json);
  r.headers.emplace_back("Content-Type", "application/json");
  return r;
}

// The body stays empty, so Perform sends the DELETE without one.
HttpRequest HttpClient::Delete(std::string url) {
  HttpRequest r;
  r.method = "DELETE";
  r.url = std::move(url);
  return r;
}

}  // namespace engine::net
