/*
 * Checks how Paths derives its folders from environment variables and how OSBridge forwards calls
 * to a replaceable implementation. The path tests set the variables through ScopedEnv on fresh
 * folders before asking, and each query has to reflect the values set at that moment. The bridge
 * tests swap in a recorder, restore the default, and finally run the real process exit in a child.
 */
#include <gtest/gtest.h>

#include "engine/platform/OSBridge.h"
#include "engine/platform/Paths.h"
#include "tests/engine/platform/PlatformTestSupport.h"

using namespace engine;
using namespace platform_test;

namespace {

TEST(PathsTest, FoldersFollowTheXdgEnvironment) {
  fs::path root = FreshDir();
  ScopedEnv data("XDG_DATA_HOME", (root / "data").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", (root / "config").c_str());
  ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").c_str());
  EXPECT_EQ(Paths::persistentDataPath(), (root / "data" / "quillora").string());
  // Asking for the path also creates the folder, parents included.
  EXPECT_TRUE(fs::is_directory(root / "data" / "quillora"));
  EXPECT_EQ(Paths::filesDirectory(), (root / "data" / "quillora" / "files").string());
  EXPECT_TRUE(fs::is_directory(root / "data" / "quillora" / "files"));
  EXPECT_EQ(Paths::configPath(), (root / "config" / "quillora").string());
  EXPECT_EQ(Paths::temporaryCachePath(), (root / "cache" / "quillora").string());
}

TEST(PathsTest, UnsetOrRelativeXdgFallsBackToHome) {
  fs::path root = FreshDir();
  ScopedEnv home("HOME", root.c_str());
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  // A relative value is treated like an unset one, as the XDG convention requires, so the result
  // is the default below HOME.
  ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
  ScopedEnv pictures("XDG_PICTURES_DIR", nullptr);
  EXPECT_EQ(Paths::persistentDataPath(), (root / ".local/share/quillora").string());
  EXPECT_EQ(Paths::configPath(), (root / ".config/quillora").string());
  EXPECT_EQ(Paths::picturesPath(), (root / "Pictures").string());
}

TEST(PathsTest, AssetsFolderPrefersTheEnvironment) {
  fs::path root = FreshDir();
  {
    ScopedEnv assets("QUILLORA_ASSETS_DIR", root.c_str());
    EXPECT_EQ(Paths::assetsPath(), root.string());
  }
  ScopedEnv assets("QUILLORA_ASSETS_DIR", nullptr);
  // Tests run from the build tree, which has no packaged assets next to them: the source tree's folder.
  if (const char* source = std::getenv("QUILLORA_SOURCE_DIR")) {
    EXPECT_EQ(fs::path(Paths::assetsPath()), fs::path(source) / "assets");
  }
  EXPECT_FALSE(Paths::assetsPath().empty());
}

class RecordingBridge : public IOSBridge {
 public:
  std::string FilesDirectory() override { return "/fake/files"; }
  void KillProcess() override { ++kills; }
  int kills = 0;
};

TEST(OSBridgeTest, AnInstalledBridgeReceivesTheCalls) {
  auto fake = std::make_shared<RecordingBridge>();
  OSBridge::Set(fake);
  OSBridge::KillProcess();
  EXPECT_EQ(fake->kills, 1);
  EXPECT_EQ(OSBridge::FilesDirectory(), "/fake/files");
  // Passing null brings the default bridge back, so the following query is answered from
  // XDG_DATA_HOME again and later tests don't see the recorder.
  OSBridge::Set(nullptr);

  fs::path root = FreshDir();
  ScopedEnv data("XDG_DATA_HOME", root.c_str());
  // The expected path uses the canonical root, with symbolic links resolved.
  EXPECT_EQ(OSBridge::FilesDirectory(), (fs::canonical(root) / "quillora" / "files").string());
}

TEST(OSBridgeTest, TheRealKillEndsTheProcessAtOnce) {
  // In a child process only: the runner itself must live on.
  EXPECT_EXIT(
      {
        DefaultOSBridge bridge;
        bridge.KillProcess();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
