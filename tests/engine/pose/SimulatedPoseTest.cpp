#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/pose/CalculatorGraph.h"
#include "engine/ar/sim/SimulatedPoseLandmarker.h"
#include "engine/pose/TextureTransfer.h"
#include "tests/engine/pose/PoseFixture.h"
#include "engine/tasks/Awaitables.h"

using namespace engine;
using namespace engine::pose;

namespace {

// A person 2.5 m ahead facing the camera, left arm raised sideways; the camera turns away at t = 1 s.
std::string PersonWorld(bool withPerson = true, const std::string& orientation = "LandscapeLeft") {
  const bool portrait = orientation.rfind("Portrait", 0) == 0;
  std::string person = withPerson ? R"("person": {"height": 1.7, "position": [0, 0, 2.5], "rotation": [0, 180, 0],
               "pose": {"LeftArm": [0, 0, -90]}},)"
                                  : "";
  return R"({
    "surfaces": [{"name": "floor", "size": [6, 8], "position": [0, 0, 2], "colour": "#806040"},
                 {"name": "wall", "size": [6, 3], "position": [0, 1.5, 5], "rotation": [-90, 0, 0], "colour": "#d0d0c0"}],
    )" + person +
         R"(
    "device": {"screen": )" +
         std::string(portrait ? R"({"width": 480, "height": 640})" : R"({"width": 640, "height": 480})") +
         R"(, "orientation": [{"time": 0, "orientation": ")" + orientation + R"("}],
               "camera": {"imageSize": [320, 240], "horizontalFov": 70}},
    "camera": {"waypoints": [{"time": 0, "position": [0, 1.0, 0], "rotation": [0, 0, 0]},
                             {"time": 0.99, "position": [0, 1.0, 0], "rotation": [0, 0, 0]},
                             {"time": 1.0, "position": [0, 1.0, 0], "rotation": [0, 180, 0]}]}
  })";
}

class SimulatedPoseTest : public ::testing::Test {
 protected:
  void Start(bool withPerson = true, const std::string& orientation = "LandscapeLeft") {
    PlayerLoop::Reset();
    Screen::Reset();
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(PersonWorld(withPerson, orientation)));
    ARPlatform::Start(device);
    PlayerLoop::Step(1);
  }
  void TearDown() override {
    ARPlatform::Stop();
    PlayerLoop::Reset();
  }
  // The sensor's picture as a 160×120 frame (half size, as the tracker scales it), optionally upside down.
  ImageFrame Frame(bool upsideDown) {
    auto cam = device->AcquireFrame();
    EXPECT_TRUE(cam);
    const int w = cam->width / 2, h = cam->height / 2;
    std::vector<uint8_t> px(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int sy = (upsideDown ? h - 1 - y : y) * 2;
        const uint8_t* s = &cam->rgba[static_cast<size_t>((sy * cam->width + x * 2) * 4)];
        std::copy(s, s + 4, &px[static_cast<size_t>((y * w + x) * 4)]);
      }
    return ImageFrame(ImageFormat::SRGBA, w, h, w * 4, std::move(px));
  }
  // A joint of the world's person in the camera's frame (+Y up), in metres.
  glm::vec3 Joint(const char* name) {
    sim::WorldPose root;
    auto joints = sim::PersonJoints(*device->world().person, static_cast<float>(device->timestamp()), &root);
    const glm::vec3 w =
        root.position + root.rotation * joints[static_cast<size_t>(engine::HumanJointIndex(name))].bodyPosition;
    return glm::inverse(device->camera().sensorRotation()) * (w - device->camera().viewer().position);
  }
  glm::vec3 Hips() { return 0.5f * (Joint("LeftUpLeg") + Joint("RightUpLeg")); }
  // The same in the screen's frame (+X right, +Y up), whichever way the phone is held.
  glm::vec3 OnScreen(const char* name) {
    const sim::SimCamera& c = device->camera();
    return glm::inverse(c.viewer().rotation) * (c.sensorRotation() * Joint(name));
  }
  static glm::vec3 Of(const Landmark& l) { return {l.x, l.y, l.z}; }

  std::shared_ptr<sim::ARSimulator> device;
};

TEST_F(SimulatedPoseTest, UprightPictureGivesTheSkeletonInPictureAxes) {
  Start();
  auto pose = EstimateSimulatedPose(*device, Frame(false));
  ASSERT_TRUE(pose);
  ASSERT_EQ(pose->worldLandmarks.landmark.size(), 33u);
  ASSERT_EQ(pose->landmarks.landmark.size(), 33u);
  const auto& w = pose->worldLandmarks.landmark;
  const glm::vec3 hips = Hips();
  // Picture axes: y grows downward; origin between the hips.
  auto expected = [&](const char* joint) {
    glm::vec3 r = Joint(joint) - hips;
    return glm::vec3(r.x, -r.y, r.z);
  };
  const std::pair<int, const char*> named[] = {{11, "LeftArm"},   {12, "RightArm"}, {15, "LeftHand"}, {16, "RightHand"},
                                               {23, "LeftUpLeg"}, {26, "RightLeg"}, {27, "LeftFoot"}, {0, "Nose"}};
  for (auto [i, joint] : named) EXPECT_LT(glm::distance(Of(w[static_cast<size_t>(i)]), expected(joint)), 1e-4f) << i;
  EXPECT_NEAR(w[23].x + w[24].x, 0.0f, 1e-5f);
  // The raised left wrist is well above the hanging right one; facing the camera, the person's left is the
  // picture's right.
  EXPECT_LT(w[15].y, w[16].y - 0.4f);
  EXPECT_GT(w[11].x, w[12].x);
  EXPECT_LT(w[0].z, w[23].z);  // the nose is nearer the camera than the hips
  // The normalised landmark is where the joint shows in the picture.
  auto px = device->camera().ProjectToImage(device->camera().viewer().position +
                                            device->camera().sensorRotation() * Joint("LeftHand"));
  ASSERT_TRUE(px);
  EXPECT_NEAR(pose->landmarks.landmark[15].x, px->x / 320.0f, 1e-4f);
  EXPECT_NEAR(pose->landmarks.landmark[15].y, px->y / 240.0f, 1e-4f);
  for (const auto& l : w) EXPECT_GT(l.visibility, 0.5f);
}

TEST_F(SimulatedPoseTest, UpsideDownPictureReadsAsTheMirroredBody) {
  Start();
  auto pose = EstimateSimulatedPose(*device, Frame(true));
  ASSERT_TRUE(pose);
  const auto& w = pose->worldLandmarks.landmark;
  const glm::vec3 hips = Hips();
  // Seen upside down the picture's y runs up the body, and the model names the sides of the mirror image.
  auto mirrored = [&](const char* joint) { return Joint(joint) - hips; };
  EXPECT_LT(glm::distance(Of(w[11]), mirrored("RightArm")), 1e-4f);
  EXPECT_LT(glm::distance(Of(w[12]), mirrored("LeftArm")), 1e-4f);
  EXPECT_LT(glm::distance(Of(w[16]), mirrored("LeftHand")), 1e-4f);
  EXPECT_LT(glm::distance(Of(w[0]), mirrored("Nose")), 1e-4f);
  EXPECT_GT(w[16].y, w[15].y + 0.4f);

  // The side packets that turn the picture upright first give the upright reading back.
  auto upright = EstimateSimulatedPose(*device, Frame(true), PoseInputFlips{false, true});
  ASSERT_TRUE(upright);
  EXPECT_LT(glm::distance(Of(upright->worldLandmarks.landmark[11]),
                          Of(EstimateSimulatedPose(*device, Frame(false))->worldLandmarks.landmark[11])),
            1e-5f);
}

// The tracker hands the model the camera picture bottom row first with the rotation of the screen orientation; the
// model reads it turned that way, so in every orientation it sees the screen's view mirrored top to bottom: the
// head below the hips, which the tracker reads as up.
TEST_F(SimulatedPoseTest, RotationTurnsThePictureSoThePersonStandsAsOnTheScreen) {
  const std::pair<const char*, int> cases[] = {
      {"LandscapeLeft", 0}, {"Portrait", 90}, {"LandscapeRight", 180}, {"PortraitUpsideDown", 270}};
  for (auto [orientation, rotation] : cases) {
    SCOPED_TRACE(orientation);
    Start(true, orientation);
    SimulatedPoseLandmarker node;
    CalculatorOpenContext open;
    open.modelPaths = {posetest::MakeModelFolder("rotation-models") + "/pose_detection.bytes",
                       posetest::MakeModelFolder("rotation-models") + "/pose_landmark_full.bytes"};
    ASSERT_TRUE(node.Open(open).ok());
    std::map<std::string, Packet> in{{"IMAGE", Packet::Make(Frame(true), 1)}, {"ROTATION", Packet::Make(rotation, 1)}};
    std::map<std::string, Packet> out;
    ASSERT_TRUE(node.Process(1, in, out).ok());
    ASSERT_TRUE(out.count("WORLD_LANDMARKS") && out.count("LANDMARKS"));
    const auto& w = out["WORLD_LANDMARKS"].Get<LandmarkList>()->landmark;
    const auto& n = out["LANDMARKS"].Get<NormalizedLandmarkList>()->landmark;
    ASSERT_EQ(w.size(), 33u);
    ASSERT_EQ(n.size(), 33u);

    // Upright once the mirror is undone: the nose above the hips, the feet below them.
    EXPECT_GT(w[0].y, w[23].y + 0.4f);
    EXPECT_GT(w[0].y, w[24].y + 0.4f);
    EXPECT_LT(w[27].y, w[23].y - 0.4f);
    EXPECT_GT(n[0].y, n[23].y + 0.1f);
    EXPECT_LT(n[27].y, n[23].y - 0.1f);
    // The world landmarks are the screen-frame skeleton, sides named as in the mirror image.
    const glm::vec3 hips = 0.5f * (OnScreen("LeftUpLeg") + OnScreen("RightUpLeg"));
    const std::pair<int, const char*> named[] = {{11, "RightArm"}, {16, "LeftHand"}, {27, "RightFoot"}, {0, "Nose"}};
    for (auto [i, joint] : named)
      EXPECT_LT(glm::distance(Of(w[static_cast<size_t>(i)]), OnScreen(joint) - hips), 1e-4f) << i;

    // A normalised landmark is where its joint shows on the screen, over the turned picture (the screen's up is
    // the picture's down).
    const sim::SimCamera& c = device->camera();
    auto px = c.ProjectToImage(c.viewer().position + c.sensorRotation() * Joint("LeftHand"));
    ASSERT_TRUE(px);
    const bool quarter = rotation % 180 != 0;
    const glm::vec2 image(c.sensor().imageSize);
    const glm::vec2 shown = (quarter ? glm::vec2(image.y, image.x) : image) * c.displayScale();
    const glm::vec2 uv = (c.ImageToScreen(*px) - glm::vec2(c.screenSize()) * 0.5f) / shown + 0.5f;
    EXPECT_NEAR(n[16].x, uv.x, 1e-4f);
    EXPECT_NEAR(n[16].y, uv.y, 1e-4f);
    TearDown();
  }
}

TEST_F(SimulatedPoseTest, NoPersonNoForeignPictureNoPose) {
  Start();
  // A picture that is not the camera's: nothing to find.
  std::vector<uint8_t> noise(160 * 120 * 4);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  EXPECT_FALSE(EstimateSimulatedPose(*device, ImageFrame(ImageFormat::SRGBA, 160, 120, 640, noise)));
  // A frame whose bytes do not fit its size is refused, not read past its end.
  EXPECT_FALSE(
      EstimateSimulatedPose(*device, ImageFrame(ImageFormat::SRGBA, 160, 120, 640, std::vector<uint8_t>(100))));
  // The camera turned away from the person.
  PlayerLoop::Step(60);
  EXPECT_FALSE(EstimateSimulatedPose(*device, Frame(false)));

  Start(false);
  EXPECT_FALSE(EstimateSimulatedPose(*device, Frame(false)));
}

TEST_F(SimulatedPoseTest, GraphNodeRefusesMalformedInput) {
  Start();
  SimulatedPoseLandmarker node;
  std::map<std::string, Packet> out;
  std::map<std::string, Packet> in{{"IMAGE", Packet::Make(7, 1)}};
  EXPECT_EQ(node.Process(1, in, out).code(), StatusCode::InvalidArgument);
  in["IMAGE"] = Packet::Make(ImageFrame(ImageFormat::SRGBA, 160, 120, 100, std::vector<uint8_t>(160 * 120 * 4)), 1);
  EXPECT_EQ(node.Process(1, in, out).code(), StatusCode::InvalidArgument);
  in["IMAGE"] = Packet::Make(Frame(true), 1);
  in["ROTATION"] = Packet::Make(45, 1);
  EXPECT_EQ(node.Process(1, in, out).code(), StatusCode::InvalidArgument);
  in["ROTATION"] = Packet::Make(90, 1);
  ASSERT_TRUE(node.Process(1, in, out).ok());
  ASSERT_TRUE(out.count("WORLD_LANDMARKS"));
  EXPECT_EQ(out["WORLD_LANDMARKS"].Get<LandmarkList>()->landmark.size(), 33u);
}

TEST(TextureTransfer, ConvertScalesAndReadbackArrivesAtTheEndOfTheFrame) {
  PlayerLoop::Reset();
  auto src = Texture2D::Create(4, 2, TextureFormat::RGB24);
  auto raw = src->GetRawTextureData();
  for (size_t i = 0; i < raw.size(); i += 3) raw[i] = raw[i + 1] = raw[i + 2] = static_cast<uint8_t>(i < 12 ? 0 : 200);
  auto dst = Texture2D::Create(2, 1, TextureFormat::RGBA32);
  ASSERT_TRUE(ConvertTexture(*src, *dst));
  // The bottom row (0) and the top row (200) meet halfway; alpha is opaque.
  auto out = dst->GetRawTextureData();
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[3], 255);
  auto r8 = Texture2D::Create(2, 1, TextureFormat::R8);
  EXPECT_FALSE(ConvertTexture(*src, *r8));

  auto task = RequestAsyncReadback(dst);
  EXPECT_FALSE(task.IsCompleted());
  PlayerLoop::Step(1);
  ASSERT_TRUE(task.IsCompleted());
  ReadbackResult r = task.GetResult();
  EXPECT_FALSE(r.hasError);
  ASSERT_EQ(r.data.size(), 8u);
  EXPECT_EQ(r.data[0], 100);
  auto missing = RequestAsyncReadback(dst, 1);
  PlayerLoop::Step(1);
  EXPECT_TRUE(missing.GetResult().hasError);
  PlayerLoop::Reset();
}

}  // namespace
