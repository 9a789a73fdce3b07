#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/render/ImageCodec.h"
#include "tests/e2e/AppRunSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace e2etest;

bool IsPointerYellow(const uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 120; }

TEST(AppRun, HelpListsTheOptions) {
  RunResult r = RunApp("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--headless", "--frames", "--capture", "--size", "--dpi", "--world"})
    EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

// The scripted camera path starts looking down at the floor: the floor is found and the plane pointer is drawn
// around the screen centre over the rendered room.
TEST(AppRun, HeadlessRunShowsThePointerOnTheFloor) {
  fs::path out = WorkDir() / "pointer.png";
  RunResult r = RunApp("--headless --frames 80 --size 270x585 --capture " + out.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Not on a terminal: progress comes as whole lines, the last for the last frame, then the written file.
  EXPECT_NE(r.output.find("frame 80/80"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("wrote " + out.string() + "\n"), std::string::npos) << r.output;
  auto png = ReadPng(out);
  ASSERT_TRUE(png) << "no capture";
  ASSERT_EQ(png->width, 270);
  ASSERT_EQ(png->height, 585);
  const int ch = png->channels;
  auto at = [&](int x, int y) { return &png->pixels[(static_cast<size_t>(y) * png->width + x) * ch]; };
  int yellowOnCentreRow = 0;
  for (int x = 0; x < png->width; ++x) yellowOnCentreRow += IsPointerYellow(at(x, png->height / 2 + 5)) ? 1 : 0;
  EXPECT_GT(yellowOnCentreRow, 4) << "no pointer ring through the centre";
  // Inside the ring and around it the camera picture shows the floor, not the clear colour.
  const uint8_t* centre = at(png->width / 2, png->height / 2);
  EXPECT_FALSE(IsPointerYellow(centre));
  EXPECT_GT(centre[0] + centre[1] + centre[2], 60) << "the camera background is missing";
}

// Then the camera steps back: the built-in avatar stands where the pointer was, facing the camera, and fills the
// middle of the picture from head to feet.
TEST(AppRun, HeadlessRunShowsTheAvatarStandingOnTheFloor) {
  fs::path out = WorkDir() / "avatar.png";
  RunResult r = RunApp("--headless --frames 240 --size 270x585 --capture " + out.string());
  ASSERT_EQ(r.exitCode, 0) << r.output;
  auto png = ReadPng(out);
  ASSERT_TRUE(png) << "no capture";
  const int ch = png->channels;
  auto at = [&](int x, int y) { return &png->pixels[(static_cast<size_t>(y) * png->width + x) * ch]; };
  // The floor's colour where nothing stands: the bottom corner of the picture.
  const uint8_t* floor = at(4, 4);
  auto differsFromFloor = [&](const uint8_t* p) {
    return std::abs(p[0] - floor[0]) + std::abs(p[1] - floor[1]) + std::abs(p[2] - floor[2]) > 60;
  };
  int rowsWithFigure = 0;
  for (int y = 0; y < png->height; ++y) {
    int hits = 0;
    for (int x = png->width * 2 / 5; x < png->width * 3 / 5; ++x) hits += differsFromFloor(at(x, y)) ? 1 : 0;
    rowsWithFigure += hits > 3 ? 1 : 0;
  }
  // Head to feet spans well over half the picture's height.
  EXPECT_GT(rowsWithFigure, png->height / 2) << r.output;
}

// The packaged room with the camera held still once it has stepped back (from 3 s on), so only the character
// changes between two captures. Without the character marker on the wall, which would seat the avatar on it.
fs::path StillCameraWorld() {
  std::ifstream in(BuildDir() / "assets" / "worlds" / "room.json");
  nlohmann::json world = nlohmann::json::parse(in);
  auto& waypoints = world["camera"]["waypoints"];
  while (waypoints.size() > 3) waypoints.erase(waypoints.size() - 1);
  auto& prints = world["prints"];
  for (size_t i = prints.size(); i-- > 0;)
    if (prints[i]["name"] == "PemvikMarker") prints.erase(i);
  fs::path out = WorkDir() / "still-camera-room.json";
  std::ofstream(out) << world.dump();
  return out;
}

// Alive: between frame 240 and frame 300 the figure breathes, blinks, looks about and plays its clips, while the
// room away from it stays as it was.
TEST(AppRun, TheStandingAvatarMovesWhileTheRoomStaysStill) {
  const fs::path world = StillCameraWorld();
  std::optional<engine::DecodedImage> shots[2];
  const int frames[2] = {240, 300};
  for (int i = 0; i < 2; ++i) {
    fs::path out = WorkDir() / ("alive-" + std::to_string(frames[i]) + ".png");
    RunResult r = RunApp("--headless --seed 7 --size 270x585 --world " + world.string() + " --frames " +
                         std::to_string(frames[i]) + " --capture " + out.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    shots[i] = ReadPng(out);
    ASSERT_TRUE(shots[i]) << "no capture";
  }
  const auto& a = *shots[0];
  const auto& b = *shots[1];
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  auto changed = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * a.width + x) * a.channels;
    return std::abs(a.pixels[i] - b.pixels[i]) + std::abs(a.pixels[i + 1] - b.pixels[i + 1]) +
               std::abs(a.pixels[i + 2] - b.pixels[i + 2]) >
           30;
  };
  auto countChanged = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += changed(x, y) ? 1 : 0;
    return n;
  };
  const int w = a.width, h = a.height;
  EXPECT_GT(countChanged(w / 4, h / 8, w * 3 / 4, h * 4 / 5), 50) << "the figure did not move";
  // Far from the figure: the left and right edges of the picture and the floor below its feet.
  EXPECT_EQ(countChanged(0, 0, w / 8, h), 0);
  EXPECT_EQ(countChanged(w * 7 / 8, 0, w, h), 0);
  EXPECT_EQ(countChanged(0, h * 9 / 10, w, h), 0);
}

// One seed, one run: the person world (a walking person, landmark capture switched on, the avatar imported on
// worker threads while the frames go on) captured twice gives the same picture to the last byte, however busy the
// machine is.
TEST(AppRun, TwoRunsWithTheSameSeedGiveTheSameCapture) {
  std::optional<engine::DecodedImage> shots[2];
  for (int i = 0; i < 2; ++i) {
    fs::path out = WorkDir() / ("same-seed-" + std::to_string(i) + ".png");
    RunResult r = RunApp(
        "--headless --seed 1 --frames 240 --size 270x585 --world assets/worlds/person.json --capture " + out.string());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    shots[i] = ReadPng(out);
    ASSERT_TRUE(shots[i]) << "no capture";
  }
  ASSERT_EQ(shots[0]->width, shots[1]->width);
  ASSERT_EQ(shots[0]->height, shots[1]->height);
  size_t differing = 0;
  const size_t channels = static_cast<size_t>(shots[0]->channels);
  for (size_t i = 0; i < shots[0]->pixels.size(); i += channels)
    differing += !std::equal(&shots[0]->pixels[i], &shots[0]->pixels[i] + channels, &shots[1]->pixels[i]);
  EXPECT_EQ(differing, 0u) << "pixels that differ between the two runs";
}

// The scripted path circles the table from 7 s on: the code printed there is found in the camera picture,
// measured from the views, added to image tracking and announced in order, all under one id; the model it names,
// hosted by the world over https, then stands on it.
TEST(AppRun, TheQRCodeOnTheTableIsDetectedPositionedAndTrackedAndShowsItsModel) {
  RunResult r = RunApp("--headless --seed 3 --frames 700 --size 270x585");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string detected = "QR code detected: QRCodeImage:";
  size_t at = r.output.find(detected);
  ASSERT_NE(at, std::string::npos) << r.output;
  const std::string id = r.output.substr(at + detected.size() - 12, 48);
  const size_t positioned = r.output.find("QR code positioned: " + id);
  const size_t tracked = r.output.find("QR code tracked: " + id);
  ASSERT_NE(positioned, std::string::npos) << r.output;
  ASSERT_NE(tracked, std::string::npos) << r.output;
  EXPECT_LT(at, positioned);
  EXPECT_LT(positioned, tracked);
  EXPECT_EQ(r.output.find("QR code detected: ", at + 1), std::string::npos) << "one code, one id";
  EXPECT_EQ(r.output.find("is not contained in dictionary"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("QR code positioned: \"https://models.test/sample-prop.glb\", measured width 0.1"),
            std::string::npos)
      << r.output;
  const size_t shown = r.output.find("Model shown on " + id + ": https://models.test/sample-prop.glb");
  ASSERT_NE(shown, std::string::npos) << r.output;
  EXPECT_LT(tracked, shown);
}

TEST(AppRun, BadWorldFileFailsCleanlyNamingTheField) {
  fs::path world = WorkDir() / "bad-world.json";
  std::ofstream(world) << R"({"surfaces": [{"name": "floor", "size": [1]}]})";
  RunResult r = RunApp("--headless --frames 2 --world " + world.string());
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_NE(r.output.find("surfaces[0]"), std::string::npos) << r.output;

  fs::path notJson = WorkDir() / "not-json.json";
  std::ofstream(notJson) << "{ surfaces: ";
  r = RunApp("--headless --frames 2 --world " + notJson.string());
  EXPECT_EQ(r.exitCode, 1) << r.output;
}

// A capture that could not be written is known before the first frame, not after the last.
TEST(AppRun, CaptureIntoAMissingFolderFailsBeforeAnyFrame) {
  const fs::path missing = WorkDir() / "no-such-folder-for-captures";
  fs::remove_all(missing);
  RunResult r = RunApp("--headless --frames 100000 --capture " + (missing / "out.png").string());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.output.find(missing.string() + " does not exist"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("frame "), std::string::npos) << r.output;
}

}  // namespace
