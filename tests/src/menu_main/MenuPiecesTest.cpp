/*
 * Tests the parts of the menu that work without drawing: finding and comparing model files,
 * composing status texts, captions and screenshot names, and shortening long names. All but the
 * last test call static functions directly with small inputs. The last one builds a canvas with a
 * text and steps the player loop, so it resets that shared loop at both ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/Core.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"
#include "src/menu/MainMenu.h"
#include "src/menu/RuntimeScreenShot.h"
#include "src/menu/ScreenShotManager.h"
#include "src/menu/TextAutOmit.h"
#include "src/menu/VRMItemManager.h"

using namespace quillora;

namespace {

namespace fs = std::filesystem;
using quillora::VrmLoadState;

TEST(ModelScanTest, ListsVrmFilesOfAnyCaseAndLeavesHiddenOnesOut) {
  const fs::path data = fs::path(engine::Paths::temporaryCachePath()) / "scan";
  // Files left by an earlier run would change the count below.
  fs::remove_all(data);
  const char* listed[] = {"Robot.VRM", "Models/a.vrm", "Motions/deep/b.Vrm"};
  // A leading dot hides a file, or everything under a folder, at any depth, and .vrm must be the
  // final extension. The last path is the one passed separately as prein, so the scan must not
  // list it a second time.
  const char* left[] = {".robot.vrm", ".cache/c.vrm",  "Models/.hidden/d.vrm",
                        "robot.glb",  "robot.vrm.txt", "files/Tessaline.vrm"};
  for (const char* f : listed) {
    fs::create_directories((data / f).parent_path());
    std::ofstream(data / f) << "x";
  }
  for (const char* f : left) {
    fs::create_directories((data / f).parent_path());
    std::ofstream(data / f) << "x";
  }
  const std::string prein = (data / "files/Tessaline.vrm").string();
  const auto files = MainMenu::ScanModelFiles(data.string(), prein);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], prein);  // first, and only once
  // The set ignores order, which directory iteration does not guarantee. With three entries left
  // and three distinct names found, there is no room for a duplicate.
  std::set<std::string> rest(files.begin() + 1, files.end());
  for (const char* f : listed) EXPECT_EQ(rest.count((data / f).string()), 1u) << f;
}

TEST(ModelScanTest, CompareFileComparesLengthsThenBytes) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // "abc" and "abcd" agree over their common length, so only the length tells them apart; two
  // empty streams count as equal.
  for (const Case& c :
       {Case{"abc", "abc", true}, Case{"abc", "abd", false}, Case{"abc", "abcd", false}, Case{"", "", true}}) {
    std::istringstream a(c.a), b(c.b);
    EXPECT_EQ(MainMenu::CompareFile(a, b), c.equal) << c.a << " / " << c.b;
  }
}

TEST(ItemTextTest, StatusTextsAndCaption) {
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::Downloading(0.5f)), "Download 50.00%");
  // 12.345 percent is rounded to two decimals, not cut to 12.34.
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::Downloading(0.12345f)), "Download 12.35%");
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::NotLoaded), "Not Loaded.");
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::Deploying), "Deploying.");
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::Loading), "Loading.");
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::Loaded), "<color=\"green\">Loaded.</color>");
  EXPECT_EQ(VRMItemManager::StatusText(VrmLoadState::Displaying), "<color=\"green\">Displaying.</color>");
  // The two escaped bytes are a no-break space in UTF-8, which keeps "by" on the same line as the
  // author. The escape ends there because Q is not a hexadecimal digit.
  EXPECT_EQ(ScreenShotManager::Caption("Tessaline", "Quillora"), "Model License: Tessaline by\xC2\xA0Quillora");
}

TEST(ScreenShotNameTest, LocalTimeWithMilliseconds) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  // Months count from zero, so 2 is March and appears as 03 in the name.
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  // A negative value lets mktime work out whether daylight saving time applies, so the hour stays
  // 7 in any time zone.
  t.tm_isdst = -1;
  const auto when = std::chrono::system_clock::from_time_t(std::mktime(&t)) + std::chrono::milliseconds(42);
  // The 42 milliseconds are padded to three digits, giving 042 after the seconds.
  EXPECT_EQ(RuntimeScreenShot::FileNameAt(when), "Quillora_20260304070809042.png");
}

// The name is shortened to its width in the layout pass, again after a resize and after a new name.
TEST(TextAutOmitTest, FitsTheNameToItsWidth) {
  engine::PlayerLoop::Reset();
  auto* canvasObject = engine::GameObject::Create("Canvas");
  canvasObject->AddComponent<engine::Canvas>();
  auto* go = engine::GameObject::Create("Name", canvasObject->transform());
  auto* rect = engine::RectTransform::Ensure(go);
  rect->setSizeDelta({400, 40});
  auto* text = go->AddComponent<engine::Text>();
  text->setFontSize(20);
  text->setHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  auto* omit = go->AddComponentWith<TextAutOmit>([&](TextAutOmit& t) {
    t.Reset();
    t.baseTrans = rect;
  });
  omit->setText("Tessaline");
  EXPECT_EQ(omit->text(), "Tessaline");  // shown whole at once
  engine::PlayerLoop::Step();
  EXPECT_EQ(omit->text(), "Tessaline");

  const std::string longName = "A very long model name that cannot possibly fit into four hundred units of width";
  omit->setText(longName);
  engine::PlayerLoop::Step();
  const std::string shown = omit->text();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  // A reverse search from position 0 can match only at the start, so this proves that the part
  // before the dots is a prefix of the full name.
  EXPECT_EQ(longName.rfind(shown.substr(0, shown.size() - 3), 0), 0u);

  rect->setSizeDelta({60, 40});
  engine::PlayerLoop::Step();
  EXPECT_LT(omit->text().size(), shown.size());
  // Widening must bring the whole name back, so the component has to shorten from the full name it
  // was given and not from the text it last showed.
  rect->setSizeDelta({2000, 40});
  engine::PlayerLoop::Step();
  EXPECT_EQ(omit->text(), longName);
  engine::PlayerLoop::Reset();
}

}  // namespace
