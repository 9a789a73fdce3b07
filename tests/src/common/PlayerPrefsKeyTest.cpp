#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/platform/Application.h"
#include "engine/platform/PlayerPrefs.h"
#include "src/common/AppVersion.h"
#include "src/common/PlayerPrefsKey.h"

using namespace quillora;

namespace {

using engine::PlayerPrefs;

// Each test runs as a fresh process would: an empty store in its own file, no stamps read yet.
class PlayerPrefsKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("QUILLORA_TEST_ROOT");
    ASSERT_NE(root, nullptr);
    file_ = std::filesystem::path(root) /
            (std::string("prefs-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    std::filesystem::remove(file_);
    PlayerPrefs::UseFile(file_.string());
    PlayerPrefsKey::ResetCacheForTests();
  }
  void TearDown() override {
    PlayerPrefsKey::ResetCacheForTests();
    PlayerPrefs::UseFile("");
  }
  // Reads what a later run would find on disk.
  static void ReloadFromDisk() { PlayerPrefs::Reload(); }

  std::filesystem::path file_;
};

TEST_F(PlayerPrefsKeyTest, FreshInstallReturnsDefaultsAndSavesTheStamps) {
  EXPECT_EQ(PlayerPrefsKey::GetPreviousAppVersion(), "0.0.0");
  EXPECT_EQ(PlayerPrefsKey::GetPreviousSaveDataVersion(), 0);

  ReloadFromDisk();
  EXPECT_EQ(PlayerPrefs::GetString(PlayerPrefsKey::PreviousAppVersion, "none"), engine::Application::version());
  EXPECT_EQ(PlayerPrefs::GetInt(PlayerPrefsKey::SaveDataVersion, -100), PlayerPrefsKey::SaveDataVersionActual);
  EXPECT_EQ(PlayerPrefsKey::SaveDataVersionActual, 2);
}

TEST_F(PlayerPrefsKeyTest, LaterCallsInOneRunReturnTheCachedValuesAndDoNotWrite) {
  PlayerPrefs::SetString(PlayerPrefsKey::PreviousAppVersion, "1.0.0");
  PlayerPrefs::SetInt(PlayerPrefsKey::SaveDataVersion, 1);

  // Either name may come first; both read the previous run's values.
  EXPECT_EQ(PlayerPrefsKey::SaveSaveDataVersion(), 1);
  EXPECT_EQ(PlayerPrefsKey::GetPreviousAppVersion(), "1.0.0");

  // Something else writes the keys; a second call neither reads nor overwrites them.
  PlayerPrefs::SetString(PlayerPrefsKey::PreviousAppVersion, "9.9.9");
  PlayerPrefs::SetInt(PlayerPrefsKey::SaveDataVersion, 7);
  EXPECT_EQ(PlayerPrefsKey::SavePreviousAppVersion(), "1.0.0");
  EXPECT_EQ(PlayerPrefsKey::GetPreviousSaveDataVersion(), 1);
  EXPECT_EQ(PlayerPrefs::GetString(PlayerPrefsKey::PreviousAppVersion), "9.9.9");
  EXPECT_EQ(PlayerPrefs::GetInt(PlayerPrefsKey::SaveDataVersion), 7);
}

TEST_F(PlayerPrefsKeyTest, StoredMinusOneIsReadOnlyOnce) {
  PlayerPrefs::SetInt(PlayerPrefsKey::SaveDataVersion, -1);
  EXPECT_EQ(PlayerPrefsKey::GetPreviousSaveDataVersion(), -1);
  EXPECT_EQ(PlayerPrefs::GetInt(PlayerPrefsKey::SaveDataVersion), 2);
  // A -1 marker would read the just-written 2 here.
  EXPECT_EQ(PlayerPrefsKey::GetPreviousSaveDataVersion(), -1);
}

TEST_F(PlayerPrefsKeyTest, NextRunReadsWhatThisRunStamped) {
  PlayerPrefsKey::SavePreviousAppVersion();
  PlayerPrefsKey::SaveSaveDataVersion();
  PlayerPrefsKey::ResetCacheForTests();
  ReloadFromDisk();
  EXPECT_EQ(PlayerPrefsKey::GetPreviousAppVersion(), engine::Application::version());
  EXPECT_EQ(PlayerPrefsKey::GetPreviousSaveDataVersion(), 2);
}

// The next run parses the stamped version without catching, so the build's own version must parse.
TEST(AppVersionOfTheBuild, ParsesAsAnAppVersion) {
  const std::string& running = engine::Application::version();
  ASSERT_NO_THROW(AppVersion{running}) << running;
  EXPECT_EQ(AppVersion(running).ToString(), running);
}

}  // namespace
