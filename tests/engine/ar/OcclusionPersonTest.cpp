/*
 * Runs an AR device simulated from JSON worlds and checks what the AR managers then report about
 * the person in it. The occlusion tests draw the camera picture in software, request stencil and
 * depth images through the manager, and compare textures, CPU images and frame events. The motion
 * tests sample the person's pose directly from a parsed world, or play a small BVH file written to
 * a temporary directory and read the tracked body's joints. Frames advance only through
 * PlayerLoop::Step, so a request or a moment in time has to be followed by the right number of
 * steps before its result is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/sim/WorldScene.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "tests/engine/ar/OcclusionChecks.h"

using namespace engine;
using namespace occlusion_checks;

namespace {

// The player loop and the screen are global state, so they are reset before the test and the loop
// again after it; otherwise objects and the running device of one test would reach into the next.
class OcclusionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
  }
  void TearDown() override { PlayerLoop::Reset(); }
  // `base` is the directory against which file names inside the world, such as a motion file, are
  // looked up. The image source is set before the device is handed to ARPlatform::Start.
  static std::shared_ptr<sim::ARSimulator> Device(const std::string& world, const std::string& base = {}) {
    auto d = std::make_shared<sim::ARSimulator>(sim::ParseWorld(world, base));
    d->SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
    return d;
  }
};

TEST_F(OcclusionFixture, SoftwareSourceGivesStencilAndDepthsOfThePerson) {
  auto device = Device(PersonWorld(R"("environmentDepth": true, "peopleOcclusion": true)"));
  OcclusionRun run = RunOcclusion(device);
  EXPECT_EQ(run.seen->events, 1);  // the request takes effect in the second frame
  CheckPersonOcclusion(*device, run);

  // The CPU images hold the textures' pixels with row 0 at the top, and keep them after the next frame.
  XRCpuImage stencil, depth;
  ASSERT_TRUE(run.manager->TryAcquireHumanStencilCpuImage(stencil));
  ASSERT_TRUE(run.manager->TryAcquireHumanDepthCpuImage(depth));
  ASSERT_EQ(stencil.format(), XRCpuImage::Format::OneComponent8);
  ASSERT_EQ(depth.format(), XRCpuImage::Format::DepthFloat32);
  ASSERT_EQ(stencil.dimensions(), Vector2Int(256, 192));
  auto tex = run.manager->humanStencilTexture();
  auto dtex = run.manager->humanDepthTexture();
  // A copy of the bytes, not a view: it is taken before the next frame so that a change to the
  // acquired image's own buffer would show up in the comparison below.
  std::vector<uint8_t> held(stencil.GetPlane(0).data.begin(), stencil.GetPlane(0).data.end());
  PlayerLoop::Step(1, 1.0f / 60.0f);
  // Nothing in this world moves, so textures and images can still be compared after the extra
  // step. Differences are counted and asserted once, instead of up to three failures for each of
  // the 49152 pixels.
  int mismatched = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      uint8_t s = stencil.GetPlane(0).data[static_cast<size_t>(y) * 256 + x];
      float d;
      // The plane is a byte array, so the float is copied out of its four bytes rather than read
      // through a cast pointer, which would break aliasing rules.
      std::memcpy(&d, &depth.GetPlane(0).data[(static_cast<size_t>(y) * 256 + x) * 4], 4);
      mismatched += s != held[static_cast<size_t>(y) * 256 + x];
      // CPU row y is texture row 191 - y: the image's top row 0 matches texture row 191.
      mismatched += (s == 255) != (tex->GetPixel(x, 191 - y).r > 0.5f);
      mismatched += d != dtex->GetPixel(x, 191 - y).r;
    }
  EXPECT_EQ(mismatched, 0);
}

TEST_F(OcclusionFixture, NoImagesWhereTheDeviceLacksTheFeatureOrNothingIsRequested) {
  struct Case {
    const char* features;
    bool request;
    bool env, human;
  };
  // The last row has both features but requests nothing, which shows that support alone produces
  // no images.
  const Case cases[] = {
      {R"("environmentDepth": false, "peopleOcclusion": false)", true, false, false},
      {R"("environmentDepth": true, "peopleOcclusion": false)", true, true, false},
      {R"("environmentDepth": false, "peopleOcclusion": true)", true, false, true},
      {R"("environmentDepth": true, "peopleOcclusion": true)", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features + std::string(c.request ? " requested" : " not requested"));
    // SetUp runs once per test, not per case, so the previous case's objects have to be cleared
    // here.
    PlayerLoop::Reset();
    auto device = Device(PersonWorld(c.features));
    ARPlatform::Start(device);
    GameObject* go = GameObject::Create("AR");
    go->AddComponent<ARSession>();
    auto* m = go->AddComponent<AROcclusionManager>();
    if (c.request) {
      m->requestedEnvironmentDepthMode = EnvironmentDepthMode::Fastest;
      m->requestedHumanStencilMode = HumanSegmentationStencilMode::Fastest;
      m->requestedHumanDepthMode = HumanSegmentationDepthMode::Fastest;
    }
    size_t reported = 0;
    int events = 0;
    m->frameReceived += [&](const AROcclusionFrameEventArgs& a) {
      ++events;
      reported = a.textures.size();
    };
    // Two frames, since a request made before the first one shows its result in the second.
    PlayerLoop::Step(2, 1.0f / 60.0f);
    EXPECT_EQ(m->environmentDepthTexture() != nullptr, c.env);
    EXPECT_EQ(m->humanStencilTexture() != nullptr, c.human);
    EXPECT_EQ(m->humanDepthTexture() != nullptr, c.human);
    XRCpuImage img;
    EXPECT_EQ(m->TryAcquireHumanStencilCpuImage(img), c.human);
    EXPECT_EQ(m->TryAcquireHumanDepthCpuImage(img), c.human);
    // One texture for the environment and two for the person, stencil and depth: the second case
    // expects 1 + 0 = 1, the third 0 + 2 = 2. Without an event the count stays at its initial 0.
    EXPECT_EQ(reported, static_cast<size_t>(c.env) + 2u * c.human);
    EXPECT_EQ(events > 0, c.env || c.human);
  }
}

TEST_F(OcclusionFixture, TexturesAreDroppedWhenTheModeTurnsOff) {
  auto device = Device(PersonWorld(R"("environmentDepth": true, "peopleOcclusion": true)"));
  OcclusionRun run = RunOcclusion(device);
  ASSERT_TRUE(run.manager->humanStencilTexture());
  run.manager->requestedHumanStencilMode = HumanSegmentationStencilMode::Disabled;
  PlayerLoop::Step(2, 1.0f / 60.0f);
  EXPECT_FALSE(run.manager->humanStencilTexture());
  EXPECT_TRUE(run.manager->humanDepthTexture());
  // Environment depth and human depth remain; the event leaves the stencil out instead of sending
  // a null entry.
  EXPECT_EQ(run.seen->last.textures.size(), 2u);
}

TEST(PersonMotion, RootFollowsThePoseTimelineAndLoops) {
  sim::World w = sim::ParseWorld(R"({
    "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 0]}],
    "person": {"position": [0, 0, 3], "loop": true, "poses": [
      {"time": 0, "position": [0, 0, 3]},
      {"time": 2, "position": [2, 0, 3], "rotation": [0, 90, 0]}]},
    "camera": {"waypoints": [{"time": 0, "position": [0, 1, 0]}]}})");
  struct Case {
    float t, x, yaw;
  };
  // The timeline lasts 2 s, so 2.5 s wraps to 0.5 s: a quarter of the way, giving x = 0.25 * 2 =
  // 0.5 and yaw = 0.25 * 90 = 22.5.
  for (Case c : {Case{0.5f, 0.5f, 22.5f}, Case{1.0f, 1.0f, 45.0f}, Case{2.5f, 0.5f, 22.5f}, Case{3.0f, 1.0f, 45.0f}}) {
    SCOPED_TRACE(c.t);
    sim::PersonPose p = sim::SamplePersonPose(*w.person, c.t);
    EXPECT_NEAR(p.root.position.x, c.x, 1e-4f);
    EXPECT_NEAR(p.root.position.z, 3.0f, 1e-4f);
    glm::vec3 fwd = p.root.rotation * glm::vec3(0, 0, 1);
    // Yaw is 0 when facing +Z and grows towards +X, hence atan2(x, z).
    EXPECT_NEAR(glm::degrees(std::atan2(fwd.x, fwd.z)), c.yaw, 0.01f);
  }
  w.person->loop = false;
  // Without looping, a time past the last key holds that key's pose: x stays 2 at 3 s.
  EXPECT_NEAR(sim::SamplePersonPose(*w.person, 3.0f).root.position.x, 2.0f, 1e-4f);
}

TEST(PersonMotion, CommonMotionJointNamesDriveTheBodyJoints) {
  struct Case {
    const char* motion;
    const char* body;  // null: ignored
  };
  const Case cases[] = {{"Hips", "Hips"},
                        {"Spine", "Spine1"},
                        {"Chest", "Spine4"},
                        {"Neck", "Neck1"},
                        {"Head", "Head"},
                        {"LeftShoulder", "LeftShoulder1"},
                        {"RightForeArm", "RightForearm"},
                        {"LeftUpLeg", "LeftUpLeg"},
                        {"RightFoot", "RightFoot"},
                        {"LeftToeBase", "LeftToes"},
                        {"Root", nullptr},
                        {"Tail", nullptr},
                        {"hips", nullptr}};
  // Names match case-sensitively: "Hips" is found, while "hips" gives -1 like any unknown joint.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motion);
    EXPECT_EQ(sim::HumanJointForMotionJoint(c.motion), c.body ? engine::HumanJointIndex(c.body) : -1);
  }
}

// A person whose left arm rises sideways over one second; "Tail" is no body joint and is ignored.
constexpr const char* kRaiseArm = R"(HIERARCHY
ROOT Hips
{
  OFFSET 0 0 0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT LeftArm
  {
    OFFSET -18 45 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    End Site
    {
      OFFSET 0 -28 0
    }
  }
  JOINT Tail
  {
    OFFSET 0 -5 -10
    CHANNELS 3 Zrotation Xrotation Yrotation
    End Site
    {
      OFFSET 0 0 -10
    }
  }
}
MOTION
Frames: 2
Frame Time: 1
0 95 0 0 0 0  0 0 0  40 0 0
0 95 20 0 0 0  -90 0 0  40 0 0
)";

// The process id in the directory name keeps test processes running at the same time from deleting
// each other's files.
class MotionFile : public OcclusionFixture {
 protected:
  void SetUp() override {
    OcclusionFixture::SetUp();
    dir = std::filesystem::temp_directory_path() / ("quillora-bvh-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test parses it.
    std::ofstream(dir / "raise.bvh") << kRaiseArm;
  }
  void TearDown() override {
    OcclusionFixture::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::string World(const std::string& motion) const {
    return R"({"surfaces": [{"name": "floor", "size": [6, 6], "position": [0, 0, 2]}],
      "person": {"height": 1.7, "position": [0, 0, 3], "rotation": [0, 180, 0], "loop": false, "motion": ")" +
           motion + R"("},
      "device": {"camera": {"imageSize": [320, 240]}, "features": {"bodyTracking3D": true}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.2, 0]}]}})";
  }
  std::filesystem::path dir;
};

TEST_F(MotionFile, BodyJointsMoveWithTheMotion) {
  auto device = Device(World("raise.bvh"), dir.string());
  ARPlatform::Start(device);
  GameObject* go = GameObject::Create("AR");
  go->AddComponent<ARSession>();
  auto* bodies = go->AddComponent<ARHumanBodyManager>();
  PlayerLoop::Step(1, 1.0f / 60.0f);
  ASSERT_EQ(bodies->trackables().size(), 1u);
  ARHumanBody* body = bodies->trackables()[0];
  const int hand = engine::HumanJointIndex("LeftHand");
  Vector3 down = body->joints()[static_cast<size_t>(hand)].anchorPose.position;
  EXPECT_LT(down.y, 1.0f);  // hanging
  EXPECT_NEAR(body->transform()->position().z, 3.0f, 0.01f);
  // With the step above this makes 60 frames of 1/60 s. The file's two frames are 1 s apart and
  // looping is off, so the pose rests on the last one instead of wrapping to the start.
  PlayerLoop::Step(59, 1.0f / 60.0f);  // t = 1 s: the last frame
  Vector3 up = body->joints()[static_cast<size_t>(hand)].anchorPose.position;
  EXPECT_NEAR(up.y, 1.44f, 0.02f);  // level with the shoulder (the hand hangs a little outward at rest)
  // The file turns the arm by -90 degrees about Z, which takes its hanging segment (0, -28, 0) to
  // (-28, 0, 0), so left is negative x.
  EXPECT_LT(up.x, down.x - 0.3f);   // out to the left side
  // Root travel: 20 units forward in the file, whose hips stand 95 high, is 0.2 m along the person's facing.
  EXPECT_NEAR(body->transform()->position().z, 3.0f - 0.2f, 0.01f);
  // The unknown joint changed nothing: the legs still stand straight.
  EXPECT_NEAR(body->joints()[4].anchorPose.position.x, engine::HumanJointRestPosition(4).x, 1e-3f);
}

TEST_F(MotionFile, MissingOrBrokenMotionFileNamesTheField) {
  std::ofstream(dir / "broken.bvh") << "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 oops 0\n";
  for (const char* file : {"absent.bvh", "broken.bvh"}) {
    SCOPED_TRACE(file);
    try {
      // Parsing the world and building the scene share one try block, so the test accepts the
      // error from either step.
      sim::WorldScene scene(sim::ParseWorld(World(file), dir.string()));
      ADD_FAILURE() << "accepted";
    } catch (const sim::WorldError& e) {
      std::string m = e.what();
      // rfind with position 0 matches only at the start, making this a prefix test.
      EXPECT_EQ(m.rfind("world.person.motion: ", 0), 0u) << m;
      if (std::string(file) == "broken.bvh") {
        EXPECT_NE(m.find("line 4"), std::string::npos) << m;
      }
    }
  }
}

}  // namespace
