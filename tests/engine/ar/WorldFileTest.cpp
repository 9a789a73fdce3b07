/*
 * Turns JSON world descriptions into World values and checks what comes out: the packaged room is
 * read from disk, small worlds are parsed from strings, and a camera path is sampled at chosen
 * times. RoomPath and Minimal supply the input. Bad input is expected to surface as WorldError,
 * with a text that holds the path of the offending field. No state is shared between the tests, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/ar/sim/World.h"

using namespace engine::sim;

namespace {

// Without QUILLORA_SOURCE_DIR the path is relative, so the test then has to run from the directory
// that holds assets. The check for null comes first because a std::string must not be built from a
// null pointer.
std::string RoomPath() {
  return std::string(std::getenv("QUILLORA_SOURCE_DIR") ? std::getenv("QUILLORA_SOURCE_DIR") : ".") +
         "/assets/worlds/room.json";
}

// The extra text is pasted straight after the surfaces value, so it has to start with a comma and
// hold whole fields, such as , "weather": "rain". The single waypoint satisfies the camera's own
// rule of at least one, so a case fails on the field it is about.
std::string Minimal(const std::string& surfaces, const std::string& extra = "") {
  return R"({"surfaces": )" + surfaces + extra + R"(, "camera": {"waypoints": [{"time": 0, "position": [0, 1, 0]}]}})";
}

}  // namespace

TEST(WorldFile, DefaultRoomHasWhatTheAppNeeds) {
  World w = LoadWorldFile(RoomPath());
  int floor = w.FindSurface("floor");
  ASSERT_GE(floor, 0);
  EXPECT_GE(w.FindSurface("table"), 0);
  EXPECT_EQ(w.device.camera.imageSize, glm::ivec2(1280, 960));
  EXPECT_LT(w.device.screenSize.x, w.device.screenSize.y);  // a portrait phone
  // Fatal on a mismatch, because the lines below index both prints.
  ASSERT_EQ(w.prints.size(), 2u);
  EXPECT_EQ(w.prints[0].kind, PrintKind::QRCode);
  // The file names the surface by text, while the parsed print holds its index in surfaces.
  EXPECT_EQ(w.prints[0].surface, w.FindSurface("table"));
  EXPECT_EQ(w.prints[1].kind, PrintKind::Picture);
  // The path starts 1.4 m up, looking down at the floor.
  WorldPose start = SampleCameraPath(w.cameraPath, 0.0f);
  EXPECT_NEAR(start.position.y, 1.4f, 1e-5f);
  // The viewer looks along its local +Z. For a unit vector, y below -0.5 means more than 30
  // degrees below the horizontal.
  glm::vec3 forward = start.rotation * glm::vec3(0, 0, 1);
  EXPECT_LT(forward.y, -0.5f);
}

TEST(WorldFile, UnknownFieldsAreIgnoredAndDefaultsApply) {
  // One unknown field sits inside a surface and one at the top level, so both depths are covered.
  // There is no device object at all, which is why the device checks below see defaults.
  World w = ParseWorld(
      Minimal(R"([{"name": "f", "size": [2, 3], "position": [0, 0, 0], "shininess": 7}])", R"(, "weather": "rain")"));
  ASSERT_EQ(w.surfaces.size(), 1u);
  EXPECT_EQ(w.surfaces[0].size, glm::vec2(2, 3));
  EXPECT_TRUE(w.device.features.autoFocus);
  EXPECT_EQ(w.device.camera.imageSize, glm::ivec2(1280, 960));
}

TEST(WorldFile, ErrorsNameTheField) {
  const std::string floor = R"({"name": "floor", "size": [2, 2], "position": [0, 0, 0]})";
  struct Case {
    std::string json;
    std::string message;
  };
  // Indices in the messages count from 0: the surface "t" is third in its array, so its path is
  // world.surfaces[2]. The case with 100000 brackets must end at the depth limit instead of using
  // up the stack. 1e300 is valid JSON but beyond the range of a float, about 3.4e38. Two waypoints
  // at the same time would leave an interval of zero length to interpolate over.
  const Case cases[] = {
      {"{", "world: not valid JSON"},
      {"[1]", "world: expected an object"},
      {R"({"name": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "world: nested deeper than 64 levels"},
      {R"({"camera": {"waypoints": [{"time": 0, "position": [0,0,0]}]}})", "world.surfaces: missing"},
      {Minimal(
           "[" + floor +
           R"(, {"name": "w", "size": [1, 1], "position": [0,0,0]}, {"name": "t", "size": [1], "position": [0,0,0]}])"),
       "world.surfaces[2].size: expected an array of 2 numbers"},
      {Minimal("[" + floor + "," + floor + "]"), "world.surfaces[1].name: another surface"},
      {Minimal(R"([{"name": "f", "size": [1, 1]}])"), "world.surfaces[0].position: missing"},
      {Minimal(R"([{"name": "f", "size": [0, 1], "position": [0,0,0]}])"),
       "world.surfaces[0].size: expected two sizes above 0"},
      {Minimal("[" + floor + "]",
               R"(, "prints": [{"name": "p", "kind": "qr", "surface": "ceiling", "width": 0.1, "text": "x"}])"),
       "world.prints[0].surface: no surface is named \"ceiling\""},
      {Minimal("[" + floor + "]",
               R"(, "prints": [{"name": "p", "kind": "qr", "surface": "floor", "width": -1, "text": "x"}])"),
       "world.prints[0].width: expected a positive number"},
      {Minimal("[" + floor + "]", R"(, "prints": [{"name": "p", "kind": "gif", "surface": "floor", "width": 1}])"),
       "world.prints[0].kind"},
      {Minimal("[" + floor + "]", R"(, "device": {"camera": {"imageSize": [100000, 10]}})"),
       "world.device.camera.imageSize"},
      {Minimal("[" + floor + "]", R"(, "device": {"features": {"meshing": "yes"}})"),
       "world.device.features.meshing: expected true or false"},
      {Minimal("[" + floor + "]", R"(, "device": {"orientation": [{"time": 0, "orientation": "Sideways"}]})"),
       "world.device.orientation[0].orientation"},
      {R"({"surfaces": [)" + floor +
           R"(], "camera": {"waypoints": [{"time": 1, "position": [0,0,0]}, {"time": 1, "position": [0,0,0]}]}})",
       "world.camera.waypoints[1].time"},
      {R"({"surfaces": [)" + floor + R"(], "camera": {"waypoints": []}})",
       "world.camera.waypoints: expected at least one"},
      {Minimal(R"([{"name": "f", "size": [1, 1], "position": [0, 0, 1e300]}])"), "world.surfaces[0].position"},
      // Hosted files name hosts under .test only, over https, without a port.
      {Minimal("[" + floor + "]", R"(, "hostedFiles": [{"url": "https://example.com/a.glb", "file": "a.glb"}])"),
       "world.hostedFiles[0].url: expected a lower-case host under .test"},
      {Minimal("[" + floor + "]", R"(, "hostedFiles": [{"url": "http://models.test/a.glb", "file": "a.glb"}])"),
       "world.hostedFiles[0].url: expected https://"},
      {Minimal("[" + floor + "]", R"(, "hostedFiles": [{"url": "https://models.test:8443/a.glb", "file": "a"}])"),
       "world.hostedFiles[0].url"},
      {Minimal("[" + floor + "]", R"(, "hostedFiles": [{"url": "https://models.test/a.glb"}])"),
       "world.hostedFiles[0].file: missing"},
      {Minimal("[" + floor + "]", R"(, "hostedFiles": [{"url": "https://models.test/a", "file": "a", "status": 99}])"),
       "world.hostedFiles[0].status"},
      {Minimal("[" + floor + "]",
               R"(, "hostedFiles": [{"url": "https://models.test/a", "file": "a"},
                                    {"url": "https://models.test/a", "file": "b"}])"),
       "world.hostedFiles[1].url: another hosted file"},
  };
  for (const Case& c : cases) {
    try {
      ParseWorld(c.json);
      // Reached only if parsing returned. The failure is not fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const WorldError& e) {
      // A substring search, so an entry may give just the path, as world.prints[0].kind does, and
      // leave the rest of the wording free.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << "got \"" << e.what() << "\" for " << c.json;
    }
  }
}

TEST(WorldFile, EveryTruncationOfTheRoomFailsCleanly) {
  std::ifstream in(RoomPath());
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  // Tries prefixes of 0, 7, 14 and so on bytes. A WorldError is swallowed; another exception type
  // would leave the loop and fail the test.
  for (size_t n = 0; n < text.size(); n += 7) {
    try {
      ParseWorld(text.substr(0, n));
    } catch (const WorldError&) {}
  }
  // A file that cannot be opened is reported with the same exception type as bad content.
  EXPECT_THROW(LoadWorldFile("/nonexistent/world.json"), WorldError);
}

TEST(WorldFile, CameraPathInterpolatesAndHoldsItsEnds) {
  World w = ParseWorld(R"({"surfaces": [{"name": "f", "size": [1, 1], "position": [0, 0, 0]}],
    "camera": {"waypoints": [{"time": 1, "position": [0, 1, 0], "rotation": [0, 0, 0]},
                             {"time": 3, "position": [2, 1, 0], "rotation": [0, 90, 0]}]}})");
  // Time 0 lies before the first waypoint at 1 s, so its position holds. At 2 s the fraction is (2
  // - 1) / (3 - 1) = 0.5, which gives x = 1 and a turn of 45 degrees. At 9 s the last waypoint
  // holds with x = 2.
  EXPECT_NEAR(SampleCameraPath(w.cameraPath, 0.0f).position.x, 0.0f, 1e-6f);
  WorldPose mid = SampleCameraPath(w.cameraPath, 2.0f);
  EXPECT_NEAR(mid.position.x, 1.0f, 1e-5f);
  glm::vec3 f = mid.rotation * glm::vec3(0, 0, 1);
  EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4f);  // halfway through a quarter turn to the right
  EXPECT_NEAR(SampleCameraPath(w.cameraPath, 9.0f).position.x, 2.0f, 1e-6f);
}
