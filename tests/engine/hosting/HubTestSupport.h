/*
 * Runs hub tests against a simulator and gives them small helpers for build paths and URLs. SetUp
 * clears saved state, starts the simulator, writes its client settings to disk and reads them back
 * into config, so the file loader takes part too. A test calls InitSdk itself once it needs the
 * SDK. TearDown drains requests before it stops the simulator and resets the shared engine state.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/hosting/Authentication.h"
#include "engine/hosting/HubApi.h"
#include "engine/hosting/SDKConfiguration.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "tests/engine/hosting/HubBrowser.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tools/hub-sim/HubSim.h"

namespace hubtest {

inline std::string BuildDir() {
  const char* d = std::getenv("QUILLORA_BUILD_DIR");
  return d ? d : ".";
}

// Tries the key after '?' and then after '&', so "state" does not match inside "mystate". For
// "/cb?code=a&state=b" and "state", the second pass finds "&state=" and returns "b". The value is
// not percent-decoded, and a missing key looks the same as an empty value.
inline std::string QueryValue(const std::string& url, const std::string& key) {
  for (const char sep : {'?', '&'}) {
    const size_t at = url.find(std::string(1, sep) + key + "=");
    if (at == std::string::npos) continue;
    const size_t from = at + key.size() + 2;
    const size_t to = url.find('&', from);
    return url.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return {};
}

// A hub-sim with the default data, its hub.json in the test's config folder and a recording browser.
class HubSimFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string avatar = BuildDir() + "/assets/Tessaline.vrm";
    if (!std::ifstream(avatar)) GTEST_SKIP() << "generated models missing: " << avatar;
    // Every test starts signed out, with an empty model cache.
    std::filesystem::remove(engine::Paths::configPath() + "/hub-token.json");
    std::filesystem::remove_all(engine::Paths::temporaryCachePath());
    sim = std::make_unique<hubsim::HubSim>();
    sim->AddDefaultData(avatar, BuildDir() + "/test-models");
    ASSERT_TRUE(sim->Start());
    engine::Application::SetUrlLauncher(launcher);
    WriteConfig(sim->ClientConfig());
    config = engine::hosting::SDKConfiguration::LoadFromFile(engine::hosting::SDKConfiguration::DefaultPath());
  }
  void TearDown() override {
    // Fire-and-forget requests (licence drops, icons) finish before the loop is reset.
    nettest::RunUntil([] { return engine::net::HttpClient::InFlightCount() == 0; });
    engine::PlayerLoop::Step();
    // GoogleTest runs TearDown even after SetUp skips, and then sim is still null.
    if (sim) sim->Stop();
    engine::Application::Reset();
    engine::PlayerLoop::Reset();
  }
  static void WriteConfig(const nlohmann::json& j) {
    std::filesystem::create_directories(engine::Paths::configPath());
    // The stream is a temporary, so the file is flushed and closed before this returns and SetUp
    // can load it at once.
    std::ofstream(engine::hosting::SDKConfiguration::DefaultPath()) << j.dump();
  }
  void InitSdk() {
    // Authentication goes first because HubApi is given its client.
    engine::hosting::Authentication::Instance().Init(config.authenticationMetaData);
    engine::hosting::HubApi::Initialize(engine::hosting::Authentication::Instance().GetClient(), config.GetConfig());
  }

  std::unique_ptr<hubsim::HubSim> sim;
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  engine::hosting::SDKConfiguration config;
};

}  // namespace hubtest
