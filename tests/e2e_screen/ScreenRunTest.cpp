#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/ImageCodec.h"
#include "tests/e2e/AppRunSupport.h"

// The app's screen as a person and a script see it: its size and turns, scripted input through the event path,
// the UI dump, and the head-mounted view.
namespace {

namespace fs = std::filesystem;
using e2etest::BuildDir;
using e2etest::ReadPng;
using e2etest::RunResult;
using e2etest::WorkDir;
using nlohmann::json;

RunResult RunApp(const std::string& args) { return e2etest::RunApp("--headless --seed 5 " + args); }

json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, false);
}

const json* Control(const json& dump, const std::string& name) {
  for (const json& c : dump["controls"])
    if (c["name"] == name) return &c;
  return nullptr;
}

// The packaged room with the camera held still from 3 s on, without the marker that would seat her on the wall,
// its phone turned to `orientation` from `turnAt` seconds.
fs::path RoomWorld(const std::string& orientation, double turnAt, const std::string& name) {
  std::ifstream in(BuildDir() / "assets" / "worlds" / "room.json");
  json world = json::parse(in);
  auto& waypoints = world["camera"]["waypoints"];
  while (waypoints.size() > 3) waypoints.erase(waypoints.size() - 1);
  auto& prints = world["prints"];
  for (size_t i = prints.size(); i-- > 0;)
    if (prints[i]["name"] == "PemvikMarker") prints.erase(i);
  world["device"]["orientation"] = json::array({{{"time", 0}, {"orientation", "Portrait"}}});
  if (orientation != "Portrait")
    world["device"]["orientation"].push_back({{"time", turnAt}, {"orientation", orientation}});
  fs::path out = WorkDir() / (name + ".json");
  std::ofstream(out) << world.dump();
  return out;
}

// Bounding box of her dress (the only teal in the room): height over width.
std::optional<double> DressAspect(const engine::DecodedImage& png) {
  int x0 = png.width, y0 = png.height, x1 = -1, y1 = -1;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * png.width + x) * png.channels];
      if (p[1] > p[0] + 30 && p[2] > p[0] + 30 && p[0] < 90) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  if (x1 - x0 < 8 || y1 - y0 < 8) return std::nullopt;
  return static_cast<double>(y1 - y0 + 1) / (x1 - x0 + 1);
}

double BlackShare(const engine::DecodedImage& png, int x0, int x1, int y0, int y1) {
  int black = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * png.width + x) * png.channels];
      black += p[0] + p[1] + p[2] < 30 ? 1 : 0;
      ++all;
    }
  return all ? static_cast<double>(black) / all : 1;
}

TEST(ScreenRun, HelpListsTheScriptedInputOptions) {
  RunResult r = RunApp("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--tap", "--key", "--type", "--model", "--ui-dump", "--size", "--dpi"})
    EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

// The display owns the size: the world's device is only the default, --size and --dpi (0 included) hold for the
// whole run, and a landscape size is the portrait size of a phone given the other way round.
TEST(ScreenRun, SizeAndDpiFromTheCommandLineHoldForTheWholeRun) {
  struct Case {
    std::string args;
    int width, height;
    double dpi;
  };
  const Case cases[] = {
      {"--size 1600x740 --dpi 100", 740, 1600, 100},
      {"--size 360x780 --dpi 0", 360, 780, 0},
      {"", 1080, 2340, 440},  // the world's device
  };
  for (const Case& c : cases) {
    const fs::path dump = WorkDir() / "size-dump.json";
    const fs::path shot = WorkDir() / "size.png";
    fs::remove(dump);
    RunResult r = RunApp("--frames 30 " + c.args + " --ui-dump " + dump.string() + " --capture " + shot.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const json d = ReadJson(dump);
    ASSERT_TRUE(d.is_object()) << c.args;
    EXPECT_EQ(d["screen"]["width"], c.width) << c.args;
    EXPECT_EQ(d["screen"]["height"], c.height) << c.args;
    EXPECT_DOUBLE_EQ(d["screen"]["dpi"].get<double>(), c.dpi) << c.args;
    auto png = ReadPng(shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, c.width) << c.args;
    EXPECT_EQ(png->height, c.height) << c.args;
    // Every control lies on the screen it is drawn on.
    for (const json& ctl : d["controls"]) {
      EXPECT_GE(ctl["rect"]["x"].get<double>(), -0.5) << ctl["name"] << " " << c.args;
      EXPECT_LE(ctl["rect"]["x"].get<double>() + ctl["rect"]["width"].get<double>(), c.width + 0.5)
          << ctl["name"] << " " << c.args;
    }
  }
}

// A phone that turns: the capture takes the landscape shape, and her dress keeps its proportions (a picture
// squeezed into the portrait framebuffer would triple its height over width).
TEST(ScreenRun, ALandscapeWorldTurnsTheScreenWithoutStretching) {
  std::optional<double> aspect[2];
  const char* orientation[2] = {"Portrait", "LandscapeLeft"};
  for (int i = 0; i < 2; ++i) {
    const fs::path world = RoomWorld(orientation[i], 2.0, std::string("turn-") + orientation[i]);
    const fs::path shot = WorkDir() / (std::string("turn-") + orientation[i] + ".png");
    // The menu is hidden, so nothing of the UI covers her.
    RunResult r =
        RunApp("--frames 270 --size 720x1280 --world " + world.string() + " --tap Menu@3.5 --capture " + shot.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto png = ReadPng(shot);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, i == 0 ? 720 : 1280);
    EXPECT_EQ(png->height, i == 0 ? 1280 : 720);
    aspect[i] = DressAspect(*png);
    ASSERT_TRUE(aspect[i]) << "her dress is not in the " << orientation[i] << " capture";
  }
  EXPECT_NEAR(*aspect[1] / *aspect[0], 1.0, 0.15) << *aspect[0] << " vs " << *aspect[1];
}

// Viewer by its label: the screen turns landscape, both eyes fill their halves; a second tap (found again where
// the turned UI put it) leaves the mode, and the screen and menu are portrait again.
TEST(ScreenRun, ViewerTurnsTheScreenForTheStereoPairAndBackAgain) {
  const fs::path shot = WorkDir() / "viewer.png";
  const fs::path dump = WorkDir() / "viewer.json";
  // Half the device's pixels at half its dpi: the same physical screen, which the eyes' lenses are fitted to.
  RunResult r = RunApp("--frames 240 --size 540x1170 --dpi 220 --tap Viewer@3 --capture " + shot.string() +
                       " --ui-dump " + dump.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto png = ReadPng(shot);
  ASSERT_TRUE(png);
  ASSERT_EQ(png->width, 1170);
  ASSERT_EQ(png->height, 540);
  const int w = png->width, h = png->height;
  // Each eye's half shows the picture (the lens leaves dark corners; a squeezed pair left half the screen black).
  EXPECT_LT(BlackShare(*png, 0, w / 2, 0, h), 0.35);
  EXPECT_LT(BlackShare(*png, w / 2, w, 0, h), 0.35);
  EXPECT_LT(BlackShare(*png, 0, w, h / 2, h), 0.35) << "the bottom half is black";
  EXPECT_EQ(ReadJson(dump)["screen"]["orientation"], 3);

  fs::remove(dump);
  r = RunApp("--frames 330 --size 540x1170 --dpi 220 --tap Viewer@3 --tap Viewer@4.5 --ui-dump " + dump.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const json d = ReadJson(dump);
  EXPECT_EQ(d["screen"]["width"], 540);
  EXPECT_EQ(d["screen"]["orientation"], 1);
  const json* viewer = Control(d, "HMDButton");
  ASSERT_NE(viewer, nullptr) << "the menu is back";
  EXPECT_GT((*viewer)["rect"]["y"].get<double>(), 1170 / 2) << "laid out for portrait again";
}

// Taps at a point and by label, keys and typing all go through the display's events: Menu hides the menu, a tap
// at its place shows it again, and unknown values are refused before the run.
TEST(ScreenRun, ScriptedTapsAndKeysReachTheControlsWhereTheyAreDrawn) {
  const fs::path dump = WorkDir() / "tap.json";
  RunResult first = RunApp("--frames 40 --size 540x1170 --ui-dump " + dump.string());
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const json before = ReadJson(dump);
  const json* menu = Control(before, "MenuButton");
  ASSERT_NE(menu, nullptr);
  const int mx = static_cast<int>((*menu)["rect"]["x"].get<double>() + (*menu)["rect"]["width"].get<double>() / 2);
  const int my = static_cast<int>((*menu)["rect"]["y"].get<double>() + (*menu)["rect"]["height"].get<double>() / 2);
  const std::string at = std::to_string(mx) + "," + std::to_string(my);

  RunResult hidden = RunApp("--frames 90 --size 540x1170 --tap " + at + "@1 --ui-dump " + dump.string());
  ASSERT_EQ(hidden.exitCode, 0) << hidden.output;
  EXPECT_EQ(Control(ReadJson(dump), "CallCharacterButton"), nullptr) << "the point tap on Menu hid the menu";

  RunResult shown = RunApp("--frames 120 --size 540x1170 --tap Menu@1 --tap " + at + "@1.5 --ui-dump " + dump.string());
  ASSERT_EQ(shown.exitCode, 0) << shown.output;
  EXPECT_NE(Control(ReadJson(dump), "CallCharacterButton"), nullptr) << "the second tap showed it again";

  // Escape is the back button: it ends the run early, with success and the dump written.
  fs::remove(dump);
  RunResult escaped = RunApp("--frames 600 --size 540x1170 --key escape@1 --ui-dump " + dump.string());
  EXPECT_EQ(escaped.exitCode, 0) << escaped.output;
  EXPECT_TRUE(fs::exists(dump));

  // Typing goes into the field a tap focused, capitals and symbols through the shift key.
  fs::remove(dump);
  RunResult typed = RunApp(
      "--frames 200 --size 540x1170 --tap LoadMarkerMenuOpenButton@1 --tap "
      "ShowLoadMarkerMenuButton@1.5 --tap PhysicalWidthSizeInputField@2 --type 'A4: 297mm!@2.5' "
      "--ui-dump " +
      dump.string());
  ASSERT_EQ(typed.exitCode, 0) << typed.output;
  const json afterTyping = ReadJson(dump);
  const json* field = Control(afterTyping, "PhysicalWidthSizeInputField");
  ASSERT_NE(field, nullptr) << typed.output;
  EXPECT_NE((*field)["texts"].dump().find("A4: 297mm!"), std::string::npos) << (*field)["texts"].dump();

  for (const char* bad : {"--tap Menu", "--tap Menu@-1", "--tap Menu@x", "--type héllo@1"}) {
    RunResult r = RunApp(std::string("--frames 2 ") + bad);
    EXPECT_EQ(r.exitCode, 2) << bad << "\n" << r.output;
  }
}

// --model lists the file after the built-in avatar and loads it in the scripted run.
TEST(ScreenRun, AModelFileIsListedAndLoadedInPlaceOfTheBuiltInAvatar) {
  const fs::path model = WorkDir() / "models-elsewhere" / "Other.vrm";
  fs::create_directories(model.parent_path());
  fs::copy_file(BuildDir() / "assets" / "Tessaline.vrm", model, fs::copy_options::overwrite_existing);
  const fs::path dump = WorkDir() / "model.json";
  RunResult r = RunApp("--frames 150 --size 540x1170 --model " + model.string() + " --ui-dump " + dump.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<const json*> items;
  const json d = ReadJson(dump);
  for (const json& c : d["controls"])
    if (c["name"] == "ModelItemTemplate(Clone)") items.push_back(&c);
  ASSERT_EQ(items.size(), 2u);
  auto texts = [](const json* c) { return (*c)["texts"].dump(); };
  EXPECT_EQ(texts(items[0]).find("Displaying"), std::string::npos) << texts(items[0]);
  EXPECT_NE(texts(items[1]).find("Displaying"), std::string::npos) << texts(items[1]);

  RunResult missing = RunApp("--frames 2 --model " + (WorkDir() / "no-such.vrm").string());
  EXPECT_NE(missing.exitCode, 0);
}

}  // namespace
