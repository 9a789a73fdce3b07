/*
 * Tests what the app-wide components do over a run: settings applied at start, version stamps
 * written to the preferences, and the process killed on quit. Components are added first and take
 * effect when the player loop steps, so the tests compare values before and after a step. The
 * loop, application state, OS bridge, preferences file and stamp cache are all global, and the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Core.h"
#include "engine/platform/Application.h"
#include "engine/platform/OSBridge.h"
#include "engine/platform/PlayerPrefs.h"
#include "src/common/DebugScripts.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/common/SetTargetFramerate.h"
#include "src/common/SystemScript.h"

using namespace quillora;

namespace {

using engine::Application;
using engine::GameObject;
using engine::PlayerLoop;
using engine::PlayerPrefs;

// Counts kill requests instead of ending the process, which would take the test runner with it.
class FakeBridge : public engine::IOSBridge {
 public:
  std::string FilesDirectory() override { return "/tmp"; }
  void KillProcess() override { ++kills; }
  int kills = 0;
};

class AppLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Application::Reset();
    bridge_ = std::make_shared<FakeBridge>();
    engine::OSBridge::Set(bridge_);
    const char* root = std::getenv("QUILLORA_TEST_ROOT");
    // A fatal failure ends SetUp here, before a null pointer could be turned into a path.
    ASSERT_NE(root, nullptr);
    const auto file = std::filesystem::path(root) / "prefs-lifecycle.json";
    std::filesystem::remove(file);
    PlayerPrefs::UseFile(file.string());
    // Cached stamps outlive a change of file, so they are dropped to make the next read come from
    // the new, empty store.
    PlayerPrefsKey::ResetCacheForTests();
  }
  void TearDown() override {
    PlayerLoop::Reset();
    Application::Reset();
    engine::OSBridge::Set(nullptr);
    PlayerPrefs::UseFile("");
    PlayerPrefsKey::ResetCacheForTests();
  }
  std::shared_ptr<FakeBridge> bridge_;
};

TEST_F(AppLifecycleTest, SystemScriptSetsUpTheAppAtStartAndStampsTheVersions) {
  // Must be stored before the component starts, because the start replaces it with the running
  // version.
  PlayerPrefs::SetString(PlayerPrefsKey::PreviousAppVersion, "0.0.9");
  GameObject::Create("System")->AddComponent<SystemScript>();
  EXPECT_FALSE(Application::quitOnBackButton());  // not before start
  PlayerLoop::Step();

  EXPECT_TRUE(Application::quitOnBackButton());
  EXPECT_EQ(Application::sleepTimeout(), engine::SleepTimeout::NeverSleep);
  EXPECT_EQ(PlayerPrefs::GetInt(PlayerPrefsKey::SaveDataVersion), 2);
  EXPECT_EQ(PlayerPrefs::GetString(PlayerPrefsKey::PreviousAppVersion), Application::version());
  // A later caller still learns what the previous run left.
  EXPECT_EQ(PlayerPrefsKey::GetPreviousAppVersion(), "0.0.9");
  // Nothing was stored under this key, so the previous value is the default 0, although the store
  // itself already holds 2.
  EXPECT_EQ(PlayerPrefsKey::GetPreviousSaveDataVersion(), 0);

  // The back button now leaves the app.
  EXPECT_TRUE(Application::HandleBackButton());
  EXPECT_TRUE(Application::isQuitRequested());
}

TEST_F(AppLifecycleTest, SystemScriptKillsTheProcessOnQuitOnly) {
  GameObject::Create("System")->AddComponent<SystemScript>();
  GameObject::Create("Debug")->AddComponent<DebugScripts>();
  // Ordinary frames must not kill the process; only Quit may, and exactly once even with the debug
  // component present.
  PlayerLoop::Step(3);
  EXPECT_EQ(bridge_->kills, 0);
  PlayerLoop::Quit();
  EXPECT_EQ(bridge_->kills, 1);
}

TEST_F(AppLifecycleTest, SetTargetFramerateAppliesAtStartAndOnEverySet) {
  auto* setter = GameObject::Create("FrameRate")->AddComponent<SetTargetFramerate>();
  // Adding the component changes nothing by itself; -1 is the value left by the reset until the
  // first step runs its start.
  EXPECT_EQ(Application::targetFrameRate(), -1);
  PlayerLoop::Step();
  EXPECT_EQ(Application::targetFrameRate(), 60);

  // No step follows, so the setter has to pass the rate on immediately rather than wait for a
  // frame.
  setter->setTargetFrameRate(30);
  EXPECT_EQ(setter->targetFrameRate(), 30);
  EXPECT_EQ(Application::targetFrameRate(), 30);
}

}  // namespace
