#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ar/sim/HostedFiles.h"
#include "engine/net/HttpClient.h"
#include "engine/net/LoopbackHosts.h"

using namespace engine;
using namespace engine::sim;

namespace {

namespace fs = std::filesystem;

// A world folder with one file, hosted under several URLs with the faults a download can meet.
class HostedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hosted-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    std::ofstream(dir / "model.glb", std::ios::binary) << body;
    world = ParseWorld(R"({
      "surfaces": [{"name": "floor", "size": [2, 2], "position": [0, 0, 0]}],
      "hostedFiles": [
        {"url": "https://models.test/model.glb", "file": "model.glb", "contentType": "model/gltf-binary"},
        {"url": "https://other.test/gone.glb", "file": "model.glb", "status": 410},
        {"url": "https://models.test/cut.glb", "file": "model.glb", "truncateBytes": 10}],
      "camera": {"waypoints": [{"time": 0, "position": [0, 1, 0]}]}})",
                       dir.string());
  }
  void TearDown() override {
    net::LoopbackHosts::Clear();
    fs::remove_all(dir);
  }

  static net::HttpResponse Get(const std::string& url) {
    net::HttpRequest r;
    r.url = url;
    r.timeoutSeconds = 10;
    return net::HttpClient::Perform(r);
  }

  const std::string body = std::string("glTF") + std::string(2000, '\x7f') + "end";
  fs::path dir;
  World world;
};

TEST_F(HostedFilesTest, ServesTheWorldsFilesOverTlsToTheAppsClient) {
  std::unique_ptr<HostedFiles> served = HostedFiles::StartFor(world);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->hosts(), (std::vector<std::string>{"models.test", "other.test"}));
  EXPECT_NE(served->certificatePem().find("BEGIN CERTIFICATE"), std::string::npos);

  net::HttpResponse ok = Get("https://models.test/model.glb");
  ASSERT_TRUE(ok.transportOk()) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.BodyText(), body);
  EXPECT_EQ(ok.Header("content-type"), "model/gltf-binary");

  EXPECT_EQ(Get("https://other.test/gone.glb").status, 410);
  // A listed host with a path the world does not list, and a listed path on another listed host.
  EXPECT_EQ(Get("https://models.test/missing.glb").status, 404);
  EXPECT_EQ(Get("https://other.test/model.glb").status, 404);

  // Cut short: the whole length is announced, ten bytes come, the transfer fails and keeps nothing.
  net::HttpResponse cut = Get("https://models.test/cut.glb");
  EXPECT_EQ(cut.errorKind, net::HttpErrorKind::Network);
  EXPECT_FALSE(cut.ok());

  served.reset();  // stops serving and forgets the routes
  EXPECT_FALSE(net::LoopbackHosts::Find("models.test", ""));
}

// The client trusts exactly the certificate it was given for these hosts: another server on loopback with its own
// fresh key, reached under the same name, is refused, and the given certificate is worth nothing for other names.
TEST_F(HostedFilesTest, TrustIsTheRunsCertificateForTheListedHostsOnly) {
  HostedFiles first(world), second(world);
  net::LoopbackHosts::Set(first.hosts(), second.port(), first.certificatePem());
  net::HttpResponse wrongKey = Get("https://models.test/model.glb");
  EXPECT_EQ(wrongKey.errorKind, net::HttpErrorKind::Network);
  EXPECT_EQ(second.requestCount(), 0);

  net::LoopbackHosts::Set({"models.test"}, first.port(), first.certificatePem());
  EXPECT_TRUE(Get("https://models.test/model.glb").ok());
  // other.test is served by the same server, but it is not in the client's table: never sent to loopback.
  EXPECT_FALSE(net::LoopbackHosts::Find("other.test", ""));
  EXPECT_FALSE(net::LoopbackHosts::Find("models.test", "8443"));
  EXPECT_EQ(first.requestCount(), 1);
}

TEST_F(HostedFilesTest, OnlyTestHostsAndReadableFilesAreTaken) {
  EXPECT_THROW(net::LoopbackHosts::Set({"example.com"}, 443, "pem"), std::invalid_argument);
  EXPECT_THROW(net::LoopbackHosts::Set({"a.test"}, 0, "pem"), std::invalid_argument);
  EXPECT_THROW(net::LoopbackHosts::Set({"a.test"}, 443, ""), std::invalid_argument);
  for (const char* bad : {"test", ".test", "a..test", "A.test", "a.test.com", "a_b.test"})
    EXPECT_FALSE(net::LoopbackHosts::IsTestHost(bad)) << bad;
  EXPECT_TRUE(net::LoopbackHosts::IsTestHost("models.test"));

  world.hostedFiles[1].file = "absent.glb";
  try {
    HostedFiles served(world);
    ADD_FAILURE() << "a missing hosted file was accepted";
  } catch (const WorldError& e) {
    EXPECT_NE(std::string(e.what()).find("world.hostedFiles[1].file: cannot read \"absent.glb\""), std::string::npos)
        << e.what();
  }
}

}  // namespace
