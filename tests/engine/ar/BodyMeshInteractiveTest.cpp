/*
 * Checks simulated AR body tracking, surface meshes, the keyboard-and-mouse camera and world-file
 * errors. Most tests build a JSON world, hand it to the fixture, which parses it into a simulator
 * and starts that as the platform device, then add one manager and step the player loop by hand at
 * 60 frames a second. The world's timed camera path therefore advances only with those steps, so
 * frame counts decide what is in view. PlayerLoop, Screen and Input are shared by the tests, so
 * they are reset before a new device starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/ARMeshManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/ar/sim/SimulatorSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

using namespace engine;

namespace {

// A person 3 m ahead of the camera, facing it, left arm raised sideways; the camera turns away at t = 1 s.
std::string PersonWorld(const std::string& features, const std::string& camera = "path") {
  // The features text is spliced in between braces, so a caller passes bare JSON members without
  // braces of its own, and an empty string gives an empty object. The camera text lands inside
  // quotes and must be a plain word.
  return R"({
    "surfaces": [{"name": "floor", "size": [6, 6], "position": [0, 0, 2], "colour": "#808080"},
                 {"name": "table", "size": [1.2, 0.8], "position": [1, 0.7, 2], "colour": "#604020"}],
    "person": {"height": 1.8, "position": [0, 0, 3], "rotation": [0, 180, 0],
               "pose": {"LeftArm": [0, 0, -90], "Head": [10, 0, 0]}},
    "device": {"screen": {"width": 480, "height": 640}, "camera": {"imageSize": [320, 240]},
               "features": {)" +
         features + R"(}},
    "camera": {"mode": ")" +
         camera + R"(", "waypoints": [
      {"time": 0, "position": [0, 1.2, 0], "rotation": [0, 0, 0]},
      {"time": 0.99, "position": [0, 1.2, 0], "rotation": [0, 0, 0]},
      {"time": 1.0, "position": [0, 1.2, 0], "rotation": [0, 180, 0]}]}
  })";
}

class SimFixture : public ::testing::Test {
 protected:
  // The resets come first, so the device and the AR object belong to the fresh loop. A test may
  // call this again to begin a second run; device and go then refer to the new one, and managers
  // must be added to the new go.
  void Start(const std::string& world) {
    PlayerLoop::Reset();
    Screen::Reset();
    Input::Reset();
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(world));
    ARPlatform::Start(device);
    go = GameObject::Create("AR");
    go->AddComponent<ARSession>();
  }
  void TearDown() override {
    Input::Reset();
    PlayerLoop::Reset();
  }
  // Frames as the app runs them: input first.
  static void Frames(int n) {
    // Key and mouse events fed before a call belong to its first frame. The step is fixed, so 60
    // frames make one second of simulated time.
    for (int i = 0; i < n; ++i) {
      Input::BeginFrame();
      PlayerLoop::Step(1, 1.0f / 60.0f);
    }
  }
  // Shared with the platform, so a test can read the simulator's camera while the managers use the
  // same device.
  std::shared_ptr<sim::ARSimulator> device;
  GameObject* go = nullptr;
};

TEST(HumanSkeleton, NinetyOneJointsInThePlatformsOrderWithParentsFirst) {
  ASSERT_EQ(engine::kHumanJointCount, 91);
  const std::pair<int, const char*> named[] = {{0, "Root"},
                                               {1, "Hips"},
                                               {6, "LeftToesEnd"},
                                               {12, "Spine1"},
                                               {18, "Spine7"},
                                               {22, "LeftHand"},
                                               {23, "LeftHandIndexStart"},
                                               {32, "LeftHandMidEnd"},
                                               {42, "LeftHandRingEnd"},
                                               {46, "LeftHandThumbEnd"},
                                               {47, "Neck1"},
                                               {51, "Head"},
                                               {58, "Nose"},
                                               {62, "RightEyeball"},
                                               {66, "RightHand"},
                                               {86, "RightHandRingEnd"},
                                               {90, "RightHandThumbEnd"}};
  // Checks the table in both directions, so a joint inserted or swapped shows up as a wrong name
  // and a wrong index.
  for (auto [i, name] : named) {
    EXPECT_STREQ(engine::HumanJointName(i), name);
    EXPECT_EQ(engine::HumanJointIndex(name), i);
  }
  // Lookup is case-sensitive: "Head" is joint 51, while "head" gives -1, the result for an unknown
  // name.
  EXPECT_EQ(engine::HumanJointIndex("head"), -1);
  // Starts at 1 because the root has no parent. With each parent's index below its child's, poses
  // can be chained in a single forward pass.
  for (int i = 1; i < 91; ++i) EXPECT_LT(engine::HumanJointParent(i), i) << engine::HumanJointName(i);
  // Turning a joint moves its children, not its parent; the sizes follow the height.
  std::vector<glm::quat> rot(91, glm::quat(1, 0, 0, 0));
  // Joint 20 is an ancestor of the left hand, joint 22. The other 90 rotations stay at identity,
  // so any difference from the rest pose comes from this one.
  rot[20] = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
  // An empty rotation list is accepted and gives the rest pose.
  auto rest = sim::PoseHumanSkeleton(1.7f, {});
  auto posed = sim::PoseHumanSkeleton(1.7f, rot);
  EXPECT_NEAR(glm::distance(posed[20].bodyPosition, rest[20].bodyPosition), 0.0f, 1e-6f);
  EXPECT_GT(posed[22].bodyPosition.y, rest[22].bodyPosition.y + 0.3f);  // the arm is raised sideways
  // A rotation is rigid: the hand swings around joint 20 but stays at the same distance from it.
  EXPECT_NEAR(glm::distance(posed[22].bodyPosition, posed[20].bodyPosition),
              glm::distance(rest[22].bodyPosition, rest[20].bodyPosition), 1e-5f);
  EXPECT_NEAR(sim::PoseHumanSkeleton(3.4f, {})[51].bodyPosition.y, 2.0f * rest[51].bodyPosition.y, 1e-5f);
}

TEST(HumanSkeleton, WorldPoseNamesAnUnknownJoint) {
  std::string w = PersonWorld("");
  // The quotes are part of the search text, so exactly the six characters of the key are replaced
  // and the JSON stays well formed. Only the joint name is wrong.
  w.replace(w.find("\"Head\""), 6, "\"Heda\"");
  try {
    sim::ParseWorld(w);
    FAIL() << "no error";
  } catch (const sim::WorldError& e) {
    EXPECT_STREQ(e.what(), "world.person.pose.Heda: no joint of the body skeleton has this name");
  }
}

// Runs two worlds in turn: one with 3D body tracking, stepped through the camera's turn, and one
// without it.
TEST_F(SimFixture, BodyIsReportedOnlyWhereSupportedAndOnceSeen) {
  Start(PersonWorld(R"("bodyTracking3D": true)"));
  auto* bodies = go->AddComponent<ARHumanBodyManager>();
  int added = 0, updated = 0, reports = 0;
  bodies->humanBodiesChanged += [&](const ARHumanBodiesChangedEventArgs& a) {
    added += static_cast<int>(a.added.size());
    updated += static_cast<int>(a.updated.size());
    ++reports;
  };
  PlayerLoop::Step(30, 1.0f / 60.0f);
  ASSERT_EQ(bodies->trackables().size(), 1u);
  // Thirty steps reach t = 0.5 s, before the camera turns. The first frame adds the body and the
  // other 29 update it, with one event per frame: 1 + 29 = 30.
  EXPECT_EQ(added, 1);
  EXPECT_EQ(updated, 29);
  EXPECT_EQ(reports, 30);
  ARHumanBody* body = bodies->trackables()[0];
  EXPECT_EQ(body->trackingState(), TrackingState::Tracking);
  ASSERT_EQ(body->joints().size(), 91u);
  EXPECT_EQ(body->joints()[0].parentIndex, -1);
  EXPECT_EQ(body->joints()[21].parentIndex, 20);
  // The body stands where the world puts it, facing the camera; the joints' anchor poses chain up from the
  // local ones.
  EXPECT_NEAR(Vector3::Distance(body->transform()->position(), {0, 0, 3}), 0.0f, 1e-4f);
  // The person is turned 180 degrees about Y, so its forward axis points along -Z, back at the
  // camera.
  EXPECT_LT(body->transform()->forward().z, -0.99f);
  const auto& j = body->joints();
  // Joint 21's local pose is relative to its parent, joint 20, so the parent's rotation must be
  // applied to the offset before the parent's position is added.
  Vector3 chained = j[20].anchorPose.position + j[20].anchorPose.rotation * j[21].localPose.position;
  EXPECT_NEAR(Vector3::Distance(chained, j[21].anchorPose.position), 0.0f, 1e-4f);
  EXPECT_GT(j[51].anchorPose.position.y, 1.5f);  // a 1.8 m person's head

  // Out of view: kept where it was, Limited, reported once.
  PlayerLoop::Step(60, 1.0f / 60.0f);
  // Now at t = 1.5 s, about half a second after the camera turned its back on the person.
  EXPECT_EQ(body->trackingState(), TrackingState::Limited);
  // Taken after the change to Limited has been reported, so any event during the next 30 frames
  // would make the counts differ.
  int limitedAt = reports;
  PlayerLoop::Step(30, 1.0f / 60.0f);
  EXPECT_EQ(reports, limitedAt);
  EXPECT_EQ(bodies->trackables().size(), 1u);

  // The body pointer belongs to the first run and is not used past this point.
  Start(PersonWorld(R"("bodyTracking3D": false)"));
  auto* none = go->AddComponent<ARHumanBodyManager>();
  PlayerLoop::Step(10, 1.0f / 60.0f);
  EXPECT_TRUE(none->trackables().empty());
  EXPECT_FALSE(none->descriptor()->supportsHumanBody3D);
}

TEST_F(SimFixture, MeshesAreTheSurfacesRealRectangles) {
  Start(PersonWorld(R"("meshing": true)"));
  auto* meshing = go->AddComponent<ARMeshManager>();
  PlayerLoop::Step(2, 1.0f / 60.0f);
  auto meshes = meshing->meshes();
  ASSERT_EQ(meshes.size(), 2u);
  // Meshes come in the order of the world's surfaces: the floor is 0, the table 1.
  GameObject* table = meshes[1];
  auto* filter = table->GetComponent<MeshFilter>();
  ASSERT_TRUE(filter && filter->sharedMesh());
  const Mesh& m = *filter->sharedMesh();
  ASSERT_EQ(m.vertexCount(), 4);
  // In world space the mesh spans the table top, 1.2 x 0.8 m at 0.7 m.
  Vector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  // The bounds start inverted, so the first vertex replaces both. Vertices are local to the mesh
  // object and must go through its transform before they can be compared with world sizes.
  for (const Vector3& v : m.vertices()) {
    Vector3 w = table->transform()->TransformPoint(v);
    lo = Vector3::Min(lo, w);
    hi = Vector3::Max(hi, w);
  }
  EXPECT_NEAR(hi.x - lo.x, 1.2f, 1e-5f);
  EXPECT_NEAR(hi.z - lo.z, 0.8f, 1e-5f);
  EXPECT_NEAR(lo.y, 0.7f, 1e-5f);
  EXPECT_NEAR(hi.y, 0.7f, 1e-5f);
  EXPECT_EQ(m.triangles().size() % 3, 0u);
  // Two triangles, six indices, are the least that cover a rectangle; a finer split is also
  // accepted.
  EXPECT_GE(m.triangles().size(), 6u);
}

TEST_F(SimFixture, InteractiveCameraFollowsKeysAndDrags) {
  Start(PersonWorld("", "interactive"));
  ASSERT_NE(device->interactiveViewer(), nullptr);
  // One frame runs first so that the start position is read from an updated camera.
  Frames(1);
  glm::vec3 start = device->camera().viewer().position;
  // Hold W for a second: one metre along the view's heading (+Z), the path's later turn has no say.
  Input::FeedKey(KeyCode::W, true);
  Frames(60);
  Input::FeedKey(KeyCode::W, false);
  Frames(1);
  glm::vec3 moved = device->camera().viewer().position - start;
  // The tolerance is a little more than one frame's travel, 1/60 m or about 0.017 m, so a frame
  // gained or lost at either end of the key press still passes.
  EXPECT_NEAR(moved.z, 1.0f, 0.02f);
  EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
  // Drag 450 px right: a 90-degree turn to the right (+X).
  Input::FeedMouseButton(0, true, {100, 300});
  // The press gets a frame of its own, so the button is already down at x = 100 when the move
  // arrives. The 450 px to x = 550 then make 90 degrees, or 0.2 degrees per pixel.
  Frames(1);
  Input::FeedMouseMove({550, 300});
  Frames(1);
  Input::FeedMouseButton(0, false, {550, 300});
  Frames(1);
  glm::vec3 forward = device->camera().viewer().rotation * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1.0f, 1e-3f);
  // The drag stays at y = 300, so the view must not tilt.
  EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
}

TEST(SimulatorSetup, BadWorldsFailNamingTheField) {
  PlayerLoop::Reset();
  std::string error;
  EXPECT_EQ(sim::StartSimulatedAR("/nonexistent/room.json", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/room.json"), std::string::npos);
  // A failed start must leave no device behind for the managers to find.
  EXPECT_EQ(ARPlatform::device(), nullptr);

  auto dir = std::filesystem::temp_directory_path() / "quillora-world-test";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before the simulator opens it.
  std::ofstream((dir / "w.json").string()) << R"({"surfaces": [{"name": "f", "size": [2, 2], "position": [0, 0, 0]}],
    "prints": [{"name": "p", "kind": "picture", "surface": "f", "width": 0.2, "file": "missing.png"}],
    "camera": {"waypoints": [{"time": 0, "position": [0, 1, 0]}]}})";
  EXPECT_EQ(sim::StartSimulatedAR((dir / "w.json").string(), &error), nullptr);
  EXPECT_EQ(error, "world.prints[0].file: cannot read the picture \"missing.png\"");
  // The size has one number where a surface needs two; the message must give the field's full
  // path, including the array index.
  std::ofstream((dir / "bad.json").string()) << R"({"surfaces": [{"name": "f", "size": [2], "position": [0, 0, 0]}]})";
  EXPECT_EQ(sim::StartSimulatedAR((dir / "bad.json").string(), &error), nullptr);
  EXPECT_EQ(error, "world.surfaces[0].size: expected an array of 2 numbers");
  // The checks above are EXPECTs, which carry on after a failure, so the folder is still removed.
  std::filesystem::remove_all(dir);
  PlayerLoop::Reset();
}

}  // namespace
