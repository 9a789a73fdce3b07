/*
 * Runs HttpClient against a real httplib server on a loopback port, so transfers, timeouts and
 * cancellations happen over an actual socket. The server listens on its own thread, while a test
 * either blocks in Perform or starts a task and lets nettest::RunUntilDone step the player loop
 * until it ends. The /held route sends part of a body and then waits on the fixture's latch, which
 * a test or TearDown has to open before the server can shut down. The URL policy test needs no
 * server and stands outside the fixture.
 */
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/core/PlayerLoop.h"
#include "engine/net/HttpClient.h"
#include "engine/tasks/CancellationToken.h"
#include "tests/engine/net/NetTestSupport.h"

namespace engine::net {
namespace {

// A one-way gate between threads: once open it stays open, so a Wait that comes after Open returns
// at once and opening twice does no harm. That lets a test open it early and TearDown open it
// again.
class Latch {
 public:
  void Open() {
    std::lock_guard l(m_);
    // Set under the mutex so that a waiter cannot test the flag, miss the notification and then
    // sleep for good.
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock l(m_);
    // The predicate covers both spurious wake-ups and an Open that came before the Wait.
    cv_.wait(l, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // Routes are registered before the listening thread starts. The /redirect handler captures this
  // and reads base when a request comes in, because base is not known until the port is bound.
  void SetUp() override {
    server.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(300000, 'a'), "application/octet-stream");
    });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Joins the content type and the body with a bar, so one string comparison checks both.
      res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
    });
    server.Delete("/thing", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", base + "/target");
    });
    server.Get("/target", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("auth=" + req.get_header_value("Authorization"), "text/plain");
    });
    server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // httplib calls the provider repeatedly, with offset counting the bytes already written. The
      // first call sends 1000 bytes and the second blocks on the latch, so the client holds part
      // of a body and then hears nothing.
      res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) {
          sink.write(std::string(1000, 'b').data(), 1000);
          return true;
        }
        release.Wait();
        sink.write(std::string(1000, 'c').data(), 1000);
        sink.done();
        return true;
      });
    });
    // 15 small chunks a tenth of a second apart: slow, but never quiet for long.
    server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
        // Chunks go out at offsets 0, 100, up to 1400, and all but the first sleep beforehand: 14
        // waits, about 1.4 s in total.
        if (offset >= 1500) {
          sink.done();
          return true;
        }
        if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sink.write(std::string(100, 't').data(), 100);
        return true;
      });
    });
    // The system picks a free port, so parallel test runs do not collide.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    base = "http://127.0.0.1:" + std::to_string(port);
    // The port is already bound here; the wait that follows holds the test back until the server
    // reports that it is running.
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    // The order matters: a handler still blocked on the latch would keep the server from
    // finishing, and the join would then hang.
    release.Open();
    server.stop();
    thread.join();
    PlayerLoop::Reset();
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string base;
  Latch release;
};

TEST(HttpUrlPolicy, HttpsOrLoopbackOnly) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://hub.vroid.com/api", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:9/x", true},
      {"http://127.1.2.3/", true},
      {"http://hub.vroid.com/api", false},
      {"http://127.0.0.1.evil.com/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"https://user:pw@host/", false},
      {"not a url", false},
      {"http://localhost.evil/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpClient::IsAllowedUrl(c.url), c.allowed) << c.url;
  // A path starting with a slash replaces the old path and query but keeps scheme, host and port;
  // an absolute URL replaces everything.
  EXPECT_EQ(HttpClient::Resolve("https://a.b:1/api/x?y", "/api/next?max_id=3"), "https://a.b:1/api/next?max_id=3");
  EXPECT_EQ(HttpClient::Resolve("https://a.b/api/x", "https://c.d/z"), "https://c.d/z");
  // A space becomes %20 and not a plus sign, & and = inside a value are escaped so they cannot
  // split the pair, and é is encoded as its two UTF-8 bytes.
  EXPECT_EQ(HttpClient::FormEncode({{"a b", "x&y=z"}, {"k", "é"}}), "a%20b=x%26y%3Dz&k=%C3%A9");
}

TEST_F(HttpClientTest, RefusedUrlNeverLeavesTheMachine) {
  HttpRequest r;
  r.url = "http://example.com/";
  HttpResponse res = HttpClient::Perform(r);
  EXPECT_EQ(res.errorKind, HttpErrorKind::InvalidUrl);
}

TEST_F(HttpClientTest, GetBytesReportsProgressOnTheMainThread) {
  std::vector<uint64_t> seen;
  bool offMain = false;
  // The callback writes to locals without a lock, which holds only because it runs on the main
  // thread, the one stepping the loop.
  auto task = HttpClient::GetBytesAsync(base + "/bytes", [&](uint64_t now, uint64_t total) {
    if (!IsMainThread()) offMain = true;
    EXPECT_EQ(total, 300000u);
    seen.push_back(now);
  });
  ASSERT_TRUE(nettest::RunUntilDone(task));
  EXPECT_TRUE(IsMainThread());
  auto bytes = task.GetResult();
  EXPECT_EQ(bytes.size(), 300000u);
  ASSERT_FALSE(seen.empty());
  // Progress may repeat a value but must not go backwards, and it has to end at the full size.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 300000u);
  EXPECT_FALSE(offMain);
}

TEST_F(HttpClientTest, PostFormAndDelete) {
  auto post = HttpClient::SendAsync(HttpClient::PostForm(base + "/echo", {{"grant_type", "x y"}}));
  ASSERT_TRUE(nettest::RunUntilDone(post));
  EXPECT_EQ(post.GetResult().BodyText(), "application/x-www-form-urlencoded|grant_type=x%20y");
  auto json = HttpClient::SendAsync(HttpClient::PostJson(base + "/echo", "{\"a\":1}"));
  ASSERT_TRUE(nettest::RunUntilDone(json));
  EXPECT_EQ(json.GetResult().BodyText(), "application/json|{\"a\":1}");
  auto del = HttpClient::SendAsync(HttpClient::Delete(base + "/thing"));
  ASSERT_TRUE(nettest::RunUntilDone(del));
  EXPECT_EQ(del.GetResult().status, 204);
}

TEST_F(HttpClientTest, RedirectsAreNotFollowedUnlessAsked) {
  HttpRequest r;
  r.url = base + "/redirect";
  r.headers.emplace_back("Authorization", "Bearer secret");
  HttpResponse plain = HttpClient::Perform(r);
  EXPECT_EQ(plain.status, 302);
  // The server sent "Location", so looking it up in lower case also shows that header names ignore
  // case.
  EXPECT_EQ(plain.Header("location"), base + "/target");
  r.followRedirects = true;
  HttpResponse followed = HttpClient::Perform(r);
  EXPECT_EQ(followed.status, 200);
}

TEST_F(HttpClientTest, OversizeResponseIsCutOff) {
  HttpRequest r;
  r.url = base + "/bytes";
  r.maxResponseBytes = 1000;
  HttpResponse res = HttpClient::Perform(r);
  EXPECT_EQ(res.errorKind, HttpErrorKind::TooLarge);
  // The part received before the limit is dropped, so a caller cannot mistake it for a whole body.
  EXPECT_TRUE(res.body.empty());
  // The same through the task helper faults.
  auto task = HttpClient::GetBytesAsync(base + "/bytes", {}, {}, 1000);
  ASSERT_TRUE(nettest::RunUntilDone(task));
  EXPECT_TRUE(task.IsFaulted());
  EXPECT_THROW(task.GetResult(), HttpException);
}

TEST_F(HttpClientTest, CancellationEndsTheTransfer) {
  CancellationTokenSource cts;
  int reports = 0;
  auto task = HttpClient::GetBytesAsync(
      base + "/held",
      [&](uint64_t, uint64_t) {
        // The first report arrives while the server is still held, so the cancel lands in
        // mid-transfer. Cancelling before opening the latch matters: the other way round, the rest
        // of the body could arrive and complete the task.
        if (++reports == 1) {
          cts.Cancel();
          release.Open();
        }
      },
      cts.Token());
  ASSERT_TRUE(nettest::RunUntilDone(task));
  EXPECT_TRUE(task.IsCanceled());

  CancellationTokenSource before;
  // A token cancelled before the call must also end the task as cancelled, not as faulted.
  before.Cancel();
  auto early = HttpClient::GetBytesAsync(base + "/bytes", {}, before.Token());
  ASSERT_TRUE(nettest::RunUntilDone(early));
  EXPECT_TRUE(early.IsCanceled());
}

TEST_F(HttpClientTest, TimeoutAndRefusedConnection) {
  HttpRequest r;
  r.url = base + "/held";
  // The first 1000 bytes arrive at once, so the limit expires while waiting for the rest and not
  // while connecting.
  r.timeoutSeconds = 0.3;
  HttpResponse res = HttpClient::Perform(r);
  EXPECT_EQ(res.errorKind, HttpErrorKind::Timeout);
  release.Open();

  // A port nobody listens on (tcpmux, never served here): a network error, never a throw.
  HttpRequest gone;
  gone.url = "http://127.0.0.1:1/";
  gone.connectTimeoutSeconds = 5;
  EXPECT_EQ(HttpClient::Perform(gone).errorKind, HttpErrorKind::Network);
}

// A stall limit ends a transfer that went quiet, whatever its total limit, and leaves a slow one that keeps moving
// (longer in all than the limit) alone.
TEST_F(HttpClientTest, StallLimitEndsAQuietTransferButNotASlowOne) {
  HttpRequest quiet;
  quiet.url = base + "/held";
  // With the total limit at 0, the 0.5 s stall limit is what has to end this transfer.
  quiet.timeoutSeconds = 0;
  quiet.stallTimeoutSeconds = 0.5;
  HttpResponse res = HttpClient::Perform(quiet);
  EXPECT_EQ(res.errorKind, HttpErrorKind::Timeout);
  // Both limits report Timeout, so the text is what tells a stall from an expired total.
  EXPECT_NE(res.error.find("stalled"), std::string::npos) << res.error;
  EXPECT_TRUE(res.body.empty());
  release.Open();

  HttpRequest slow;
  slow.url = base + "/trickle";
  // The gaps of 0.1 s stay well under this limit, although the whole transfer takes about 1.4 s.
  slow.stallTimeoutSeconds = 1;
  res = HttpClient::Perform(slow);
  EXPECT_TRUE(res.ok()) << res.error;
  EXPECT_EQ(res.body.size(), 1500u);
}

}  // namespace
}  // namespace engine::net
