/*
 * Saves small byte strings through Gallery into a fresh folder that XDG_PICTURES_DIR points at,
 * then checks both the returned result and what is on disk. A result carries a status and a
 * separate permission: a refused folder gives Denied, while other failures give Failed. Several
 * tests change state of the whole process, such as the environment, file size limit or signal
 * handling, and that state has to be put back before the next test.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/core/Debug.h"
#include "engine/platform/Gallery.h"
#include "tests/engine/platform/PlatformTestSupport.h"

using namespace engine;
using namespace platform_test;

namespace {

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pictures_ = FreshDir();
    // Held by pointer in the fixture so that the variable stays set for the whole test; a local
    // would go out of scope when SetUp returns.
    env_ = std::make_unique<ScopedEnv>("XDG_PICTURES_DIR", pictures_.c_str());
  }
  GallerySaveResult Save(const std::string& text, std::string_view album, std::string_view name) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return Gallery::SaveImageToGallery(bytes, album, name);
  }
  fs::path pictures_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(GalleryTest, SavesIntoTheAlbumAndNeverOverwrites) {
  auto first = Save("one", "Quillora", "Quillora_20240102030405006.png");
  ASSERT_TRUE(first.ok()) << first.reason;
  EXPECT_EQ(first.path, (pictures_ / "Quillora" / "Quillora_20240102030405006.png").string());
  EXPECT_EQ(first.permission(), GalleryPermission::Granted);

  // Two shots in the same millisecond get the same name: the second one must not replace the first.
  auto second = Save("two", "Quillora", "Quillora_20240102030405006.png");
  auto third = Save("three", "Quillora", "Quillora_20240102030405006.png");
  ASSERT_TRUE(second.ok() && third.ok());
  // The counter goes before the extension, so the file keeps its type, and it rises until a free
  // name is found.
  EXPECT_EQ(fs::path(second.path).filename(), "Quillora_20240102030405006 (1).png");
  EXPECT_EQ(fs::path(third.path).filename(), "Quillora_20240102030405006 (2).png");
  EXPECT_EQ(ReadText(first.path), "one");
  EXPECT_EQ(ReadText(second.path), "two");
  EXPECT_EQ(ReadText(third.path), "three");

  // An empty album saves straight into the pictures folder. Without an extension the counter goes
  // at the end.
  auto noExtension = Save("a", "", "shot");
  auto noExtensionAgain = Save("b", "", "shot");
  EXPECT_EQ(noExtension.path, (pictures_ / "shot").string());
  EXPECT_EQ(fs::path(noExtensionAgain.path).filename(), "shot (1)");
}

TEST_F(GalleryTest, RefusesNamesThatLeaveTheAlbum) {
  struct Case {
    const char* album;
    const char* name;
  };
  // Album and name must each be a single path component. Backslashes are refused as well as
  // slashes, and two dots in a row are refused anywhere, so even the harmless "x..png" fails. An
  // empty name is an error, unlike an empty album.
  const Case cases[] = {{"Quillora", "../escape.png"},
                        {"Quillora", "a/b.png"},
                        {"Quillora", ".."},
                        {"Quillora", "."},
                        {"Quillora", ""},
                        {"..", "x.png"},
                        {"a/b", "x.png"},
                        {"Quillora", "a\\b.png"},
                        {"Quillora", "x..png"}};
  LogCapture log;
  for (const auto& c : cases) {
    auto r = Save("x", c.album, c.name);
    EXPECT_EQ(r.status, GallerySaveStatus::Failed) << c.album << " / " << c.name;
    EXPECT_TRUE(r.path.empty());
  }
  EXPECT_EQ(log.Count(LogLevel::Error), std::size(cases));
  EXPECT_TRUE(ListNames(pictures_).empty()) << "nothing may be written";
  EXPECT_FALSE(fs::exists(pictures_.parent_path() / "escape.png"));
}

TEST_F(GalleryTest, ReportsADeniedFolder) {
  if (RunningAsRoot()) GTEST_SKIP() << "permissions are not enforced for root";
  fs::create_directories(pictures_ / "Quillora");
  ::chmod((pictures_ / "Quillora").c_str(), 0500);
  // Mode 0500 lets the folder be entered and listed but not written to. The mode is put back
  // before the checks, so the folder can be removed whatever they find.
  auto r = Save("x", "Quillora", "shot.png");
  ::chmod((pictures_ / "Quillora").c_str(), 0700);
  EXPECT_EQ(r.status, GallerySaveStatus::Denied);
  EXPECT_EQ(r.permission(), GalleryPermission::Denied);
  EXPECT_FALSE(r.reason.empty());
}

TEST_F(GalleryTest, AFailedWriteIsReportedAndLeavesNoPartialFile) {
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  ::getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  // Lowers only the soft limit; the hard limit stays, so the process may raise it again
  // afterwards. The 1024 bytes saved below cannot fit into 16.
  small.rlim_cur = 16;
  ::setrlimit(RLIMIT_FSIZE, &small);
  LogCapture log;
  auto r = Save(std::string(1024, 'p'), "Quillora", "big.png");
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  // The limit and the handler apply to the whole process, so both are restored before any check
  // can write output.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(r.status, GallerySaveStatus::Failed);
  // The folder was accessible, so the permission stays Granted although the save failed.
  EXPECT_EQ(r.permission(), GalleryPermission::Granted);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(ListNames(pictures_ / "Quillora").empty());
}

TEST_F(GalleryTest, APicturesPathThatIsAFileFails) {
  // A plain file stands where the album folder should be, so the folder cannot be created, and the
  // file must survive the attempt.
  WriteText(pictures_ / "Quillora", "not a folder");
  auto r = Save("x", "Quillora", "shot.png");
  EXPECT_EQ(r.status, GallerySaveStatus::Failed);
  EXPECT_EQ(ReadText(pictures_ / "Quillora"), "not a folder");
}

}  // namespace
