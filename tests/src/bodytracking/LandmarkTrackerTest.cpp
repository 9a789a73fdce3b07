/*
 * Runs the landmark tracker in the player loop and checks what arrives at the markers, the IK
 * solver and the proxy. Some tests read poses from simulated camera frames; others feed prepared
 * landmark lists through script, which also counts frames and records the rotations sent. The
 * usual order is world, markers, tracker, set-up, and only then clearing paused, because a paused
 * tracker sends nothing. Scripted lists are filled in before the tracker is made.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "engine/core/Debug.h"
#include "src/bodytracking/PoseTracking/ARImageVisualizer.h"
#include "tests/src/bodytracking/BodyTrackingFixture.h"

using namespace quillora;

using namespace bodytest;
using namespace engine;

namespace {

using TrackerRun = TrackerTest;

TEST_F(TrackerRun, MarkersTakeTheMirroredLandmarksTwoMetresAheadAndTheProxyFollows) {
  StartWorld();
  MakeMarkers();
  HumanBodyTrackerLandmarks* tracker = MakeTracker();
  ASSERT_TRUE(UntilSetUp(tracker));
  ASSERT_TRUE(tracker->IsReady());
  EXPECT_TRUE(tracker->paused);  // set-up leaves the tracker paused until the capture mode asks for it
  // Taken while the tracker is still paused, so it is the hand's place before any landmark has
  // moved it.
  const Vector3 handBefore = proxy.Get(HumanBodyBones::RightHand)->position();

  tracker->paused = false;
  PlayerLoop::Step(6);
  // The person stands still, so whatever frame the step took shows this pose. Each marker stands where its own
  // side of the person's body is, the skeleton moved 2 m ahead of the camera.
  const std::pair<BodyLandmark, const char*> joints[] = {
      {BodyLandmark::RightShoulder, "RightArm"}, {BodyLandmark::LeftShoulder, "LeftArm"},
      {BodyLandmark::LeftWrist, "LeftHand"},     {BodyLandmark::RightWrist, "RightHand"},
      {BodyLandmark::LeftKnee, "LeftLeg"},       {BodyLandmark::Nose, "Nose"}};
  // Marker and joint are paired by the same side of the body. With the left-right swap missing or
  // applied twice, the shoulder and wrist markers would land on the opposite side and miss the 1
  // mm tolerance.
  for (auto [landmark, joint] : joints) {
    const Vector3 at = Marker(landmark)->transform()->position();
    EXPECT_LT(Vector3::Distance(at, Placed(FromHips(joint))), 1e-3f) << BodyLandmarkName(landmark);
  }
  // The raised left arm reads as the left one.
  EXPECT_GT(Marker(BodyLandmark::LeftWrist)->transform()->position().y,
            Marker(BodyLandmark::RightWrist)->transform()->position().y + 0.4f);
  EXPECT_TRUE(Marker(BodyLandmark::LeftWrist)->meshRenderer->enabled());
  EXPECT_EQ(ik->solver.leftHandEffector.positionWeight, 1.0f);

  // The proxy's full-body IK pulls its hand to the wrist marker.
  const Vector3 target = Marker(BodyLandmark::RightWrist)->transform()->position();
  const Vector3 hand = proxy.Get(HumanBodyBones::RightHand)->position();
  // Both distances use the final marker position. If the hand began 0.6 m from it, it must now be
  // closer than 0.3 m; full contact is not required.
  EXPECT_LT(Vector3::Distance(hand, target), Vector3::Distance(handBefore, target) * 0.5f);
  EXPECT_TRUE(tracker->sourceTexture);
}

// Both packaged worlds hold the phone upright. The walking person of the person world stays upright in the
// markers and in the proxy they drive, rather than lying on its side.
TEST_F(TrackerRun, PortraitPersonWorldGivesAnUprightProxy) {
  // The packaged copy, beside its generated motion file.
  const char* build = std::getenv("QUILLORA_BUILD_DIR");
  const std::string path = std::string(build ? build : ".") + "/assets/worlds/person.json";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no packaged worlds in this build";
  sim::World world = sim::LoadWorldFile(path);
  // The same view at a quarter of the sensor's resolution keeps the rendered frames cheap.
  sim::WorldCamera& sensor = world.device.camera;
  // All three values must shrink by the same factor to keep the field of view. A focal length of
  // 500 over 640 pixels and one of 125 over 160 both give 0.78.
  sensor.imageSize /= 4;
  sensor.focalLength /= 4.0f;
  sensor.principalPoint /= 4.0f;
  // sensor refers into world, so every change to the camera has to come before this move.
  StartWorld(std::move(world));
  ASSERT_EQ(device->camera().orientation(), sim::WorldOrientation::Portrait);
  MakeMarkers();
  HumanBodyTrackerLandmarks* tracker = MakeTracker();
  ASSERT_TRUE(UntilSetUp(tracker));
  ASSERT_TRUE(tracker->IsReady());
  tracker->paused = false;
  // Midpoints come out the same whichever side is called left, so the checks below test
  // uprightness alone and not the swap.
  auto mid = [&](BodyLandmark a, BodyLandmark b) {
    return (Marker(a)->transform()->position() + Marker(b)->transform()->position()) * 0.5f;
  };
  int checked = 0;
  for (int check = 0; check < 3; ++check) {
    PlayerLoop::Step(10);
    SCOPED_TRACE(check);
    const Vector3 hips = mid(BodyLandmark::LeftHip, BodyLandmark::RightHip);
    const Vector3 shoulders = mid(BodyLandmark::LeftShoulder, BodyLandmark::RightShoulder);
    const Vector3 ankles = mid(BodyLandmark::LeftAnkle, BodyLandmark::RightAnkle);
    const Vector3 nose = Marker(BodyLandmark::Nose)->transform()->position();
    if (!Marker(BodyLandmark::Nose)->meshRenderer->enabled()) continue;  // no pose read yet
    ++checked;
    EXPECT_GT(nose.y, shoulders.y + 0.1f);
    EXPECT_GT(shoulders.y, hips.y + 0.35f);
    EXPECT_LT(ankles.y, hips.y - 0.6f);
    // The trunk stands about along the world's up, as the camera looks only a little down on it.
    EXPECT_GT(Vector3::Dot((shoulders - hips).normalized(), Vector3::up), 0.9f);

    const Vector3 proxyHips = proxy.Get(HumanBodyBones::Hips)->position();
    const Vector3 proxyHead = proxy.Get(HumanBodyBones::Head)->position();
    EXPECT_GT(proxyHead.y, proxyHips.y + 0.3f);
    // A dot product above 0.8 allows about 37 degrees of lean, looser than the 26 or so that 0.9
    // allows the markers, since the proxy only follows them through IK.
    EXPECT_GT(Vector3::Dot((proxyHead - proxyHips).normalized(), Vector3::up), 0.8f);
  }
  // One of the three samples may come before the first pose. Without this count the test would
  // pass even if every sample had been skipped.
  EXPECT_GE(checked, 2);
}

TEST_F(TrackerRun, VisibilityAndPositionComeFromTheSameLandmark) {
  StartWorld();
  MakeMarkers();
  pose::LandmarkList list;
  list.landmark.assign(33, L(0, 0, 0, 0.9f));
  // The two shoulders differ in both position and visibility. The RightShoulder marker reads
  // landmark 11, so it must get x = 0.2 together with 0.9; swapping only one of the two values
  // would show up as a right place with the wrong visibility.
  list.landmark[11] = L(0.2f, 0.5f, 0.0f, 0.9f);   // LeftShoulder
  list.landmark[12] = L(-0.2f, 0.5f, 0.1f, 0.2f);  // RightShoulder
  list.landmark[0] = L(0.0f, 0.7f, -0.1f, 0.95f);  // Nose
  list.landmark[2] = L(0.03f, 0.72f, 0.0f, 0.3f);  // LeftEye
  script->lists = {list};
  HumanBodyTrackerLandmarks* tracker = MakeTracker(ScriptedConfig());
  ASSERT_TRUE(UntilSetUp(tracker));
  tracker->paused = false;
  PlayerLoop::Step(6);

  PoseSetter* right = Marker(BodyLandmark::RightShoulder);
  PoseSetter* left = Marker(BodyLandmark::LeftShoulder);
  EXPECT_LT(Vector3::Distance(right->transform()->position(), Placed({0.2f, 0.5f, 0.0f})), 1e-4f);
  EXPECT_TRUE(right->meshRenderer->enabled());
  EXPECT_EQ(ik->solver.rightShoulderEffector.positionWeight, 1.0f);
  EXPECT_LT(Vector3::Distance(left->transform()->position(), Placed({-0.2f, 0.5f, 0.1f})), 1e-4f);
  EXPECT_FALSE(left->meshRenderer->enabled());
  EXPECT_EQ(ik->solver.leftShoulderEffector.positionWeight, 0.0f);
  EXPECT_LT(Vector3::Distance(Marker(BodyLandmark::Nose)->transform()->position(), Placed({0.0f, 0.7f, -0.1f})), 1e-4f);
  // An unbound marker moves and hides but touches no weight.
  PoseSetter* rightEye = Marker(BodyLandmark::RightEye);
  EXPECT_LT(Vector3::Distance(rightEye->transform()->position(), Placed({0.03f, 0.72f, 0.0f})), 1e-4f);
  EXPECT_FALSE(rightEye->meshRenderer->enabled());
  // Landscape left sends no rotation.
  ASSERT_FALSE(script->rotations.empty());
  EXPECT_EQ(script->rotations.front(), 0);
}

TEST_F(TrackerRun, EmptyShortAndNaNListsLeaveMarkersAndTheSolverSound) {
  StartWorld();
  MakeMarkers();
  pose::LandmarkList good;
  good.landmark.assign(33, L(0.1f, 0.2f, 0.3f, 0.9f));
  pose::LandmarkList nan = good;
  const float q = std::numeric_limits<float>::quiet_NaN();
  // Only x is NaN while visibility stays at 0.9, so the marker has to be hidden because of its
  // position, not because of a low score.
  nan.landmark[15] = L(q, 0.0f, 0.0f, 0.9f);  // LeftWrist: the RightWrist marker's landmark
  pose::LandmarkList shortList;
  shortList.landmark.assign(12, L(0.5f, 0.5f, 0.5f, 0.9f));
  // The order matters: the good list gives every marker a known place, and each later list must
  // then leave alone whatever it cannot supply.
  script->lists = {good, pose::LandmarkList{}, nan, shortList};
  HumanBodyTrackerLandmarks* tracker = MakeTracker(ScriptedConfig());
  ASSERT_TRUE(UntilSetUp(tracker));
  tracker->paused = false;
  PlayerLoop::Step(12);
  // Four lists need at least four frames; with fewer, the short list's effect could not be
  // expected yet.
  ASSERT_GE(script->frames, 4);

  const Vector3 first = Placed({0.1f, 0.2f, 0.3f});
  // The NaN landmark left its marker where the first list put it, unseen and without weight.
  PoseSetter* wrist = Marker(BodyLandmark::RightWrist);
  // RightWrist is marker 16 and reads landmark 15, which the 12-entry short list lacks too, so the
  // first list's position must last to the end.
  EXPECT_LT(Vector3::Distance(wrist->transform()->position(), first), 1e-4f);
  EXPECT_EQ(ik->solver.rightHandEffector.positionWeight, 0.0f);
  EXPECT_FALSE(wrist->meshRenderer->enabled());
  // The short list moved the markers it holds (those reading landmarks 0 to 11) and no others.
  EXPECT_LT(Vector3::Distance(Marker(BodyLandmark::RightShoulder)->transform()->position(), Placed({0.5f, 0.5f, 0.5f})),
            1e-4f);
  // LeftShoulder reads landmark 12, one past the short list's last index of 11. The bound applies
  // to the landmark read, not to the marker's own number, which is 11.
  EXPECT_LT(Vector3::Distance(Marker(BodyLandmark::LeftShoulder)->transform()->position(), first), 1e-4f);
  // NaN carries through arithmetic, so a single bad target reaching the solver could spread along
  // the arm and into the hips.
  for (HumanBodyBones b : {HumanBodyBones::RightHand, HumanBodyBones::RightLowerArm, HumanBodyBones::Hips}) {
    const Vector3 p = proxy.Get(b)->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
  EXPECT_TRUE(tracker->IsReady());
}

TEST_F(TrackerRun, PausedTrackerSendsNoFramesAndPortraitSendsNinety) {
  StartWorld(PersonWorld("", "Portrait"));
  MakeMarkers();
  HumanBodyTrackerLandmarks* tracker = MakeTracker(ScriptedConfig());
  ASSERT_TRUE(UntilSetUp(tracker));
  PlayerLoop::Step(5);
  // Set-up has finished by now, so it is the pause alone that holds the count at zero.
  EXPECT_EQ(script->frames, 0);
  tracker->paused = false;
  PlayerLoop::Step(5);
  const int sent = script->frames;
  EXPECT_GE(sent, 1);
  tracker->paused = true;
  PlayerLoop::Step(2);  // the step under way finishes
  const int settled = script->frames;
  // One frame may already be under way when the pause is set: with 3 sent, 4 is still accepted and
  // 5 is not. The settled count is then the baseline for the longer wait.
  EXPECT_LE(settled, sent + 1);
  PlayerLoop::Step(10);
  EXPECT_EQ(script->frames, settled);
  ASSERT_FALSE(script->rotations.empty());
  EXPECT_EQ(script->rotations.back(), 90);
  tracker->paused = false;
  PlayerLoop::Step(5);
  EXPECT_GT(script->frames, settled);
}

TEST_F(TrackerRun, SetUpFailuresEndFinishedAndNotReady) {
  struct Case {
    const char* what;
    std::string config;
    bool validModels;
    bool readback;
    const char* logged;  // besides "Setup faild"
  };
  const Case cases[] = {
      {"no config", "", true, true, "no node"},
      {"bad config", "node {", true, true, "node not closed"},
      {"bad model", posetest::kPoseGraphConfig, false, true, "not a pose model file"},
      {"no read-back", posetest::kPoseGraphConfig, true, false, nullptr},
  };
  for (const Case& c : cases) {
    // The test framework already calls SetUp before this body and TearDown after it, so both run
    // twice in a row at the ends of the loop and must tolerate that. Each case gets a fresh
    // fixture this way.
    SetUp();
    StartWorld();
    MakeMarkers();
    // Set before the tracker exists, so that its set-up sees this case's value.
    pose::SetAsyncGPUReadbackSupported(c.readback);
    LogCapture log;
    HumanBodyTrackerLandmarks* tracker = MakeTracker(c.config, c.validModels);
    // UntilSetUp waits for set-up to end, not to succeed. It returns true for a failed tracker as
    // well, which is why callers check IsReady separately.
    ASSERT_TRUE(UntilSetUp(tracker)) << c.what;
    EXPECT_FALSE(tracker->IsReady()) << c.what;
    EXPECT_TRUE(tracker->IsSetuped()) << c.what;
    // The text has to match the logged message letter for letter, and a count of exactly one also
    // rules out a repeated report.
    EXPECT_EQ(log.Count(LogLevel::Error, "Setup faild"), 1u) << c.what;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    }
    // Clearing paused must not bring a failed tracker back to life or make it ready later.
    tracker->paused = false;
    PlayerLoop::Step(3);
    EXPECT_FALSE(tracker->IsReady()) << c.what;
    TearDown();
  }
}

TEST_F(TrackerRun, MissingModelFileFailsSetUp) {
  StartWorld();
  MakeMarkers();
  LogCapture log;
  HumanBodyTrackerLandmarks* tracker = MakeTracker();
  // Removed after MakeTracker returns but before the loop is stepped, so the file is already gone
  // when set-up looks for it.
  std::filesystem::remove(std::filesystem::path(models) / "pose_landmark_full.bytes");
  ASSERT_TRUE(UntilSetUp(tracker));
  EXPECT_FALSE(tracker->IsReady());
  EXPECT_TRUE(log.Contains("model file not found: pose_landmark_full.bytes"));
  EXPECT_EQ(log.Count(LogLevel::Error, "Setup faild"), 1u);
}

TEST_F(TrackerRun, DestroyingTheTrackerEndsTheLoopAndClosesTheGraph) {
  StartWorld();
  MakeMarkers();
  HumanBodyTrackerLandmarks* tracker = MakeTracker(ScriptedConfig());
  ASSERT_TRUE(UntilSetUp(tracker));
  tracker->paused = false;
  PlayerLoop::Step(3);
  LogCapture log;
  // The Ref turns false once the component is destroyed; the raw tracker pointer must not be used
  // after that.
  Ref<HumanBodyTrackerLandmarks> ref(tracker);
  Object::Destroy(tracker->gameObject());
  PlayerLoop::Step(5);
  EXPECT_FALSE(ref);
  // Read only after the destruction has gone through, so a loop that was still running would raise
  // the count during the next five steps.
  const int frames = script->frames;
  PlayerLoop::Step(5);
  EXPECT_EQ(script->frames, frames);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(TrackerRun, ImageVisualizerLogsTheCameraTextureSize) {
  StartWorld();
  LogCapture log;
  GameObject::Create("Visualizer")->AddComponentWith<ARImageVisualizer>([&](ARImageVisualizer& v) {
    v.arCameraImageContainer = container;
  });
  PlayerLoop::Step(3);
  // Two messages in three steps show that the size is logged repeatedly and not just once, while
  // leaving one step for the first image to arrive.
  EXPECT_GE(log.Count(LogLevel::Info, "Image Size: (320, 240)"), 2u);
}

TEST(PoseSetterTest, SwapTableAndRotations) {
  // The swap is its own inverse. The eye landmarks 1 to 3 trade with 4 to 6, and from 7 on each
  // odd index trades with the next even one: 11 gives 12, and 12 gives 11. The nose, 0, maps to
  // itself.
  const int partners[33] = {0,  4,  5,  6,  1,  2,  3,  8,  7,  10, 9,  12, 11, 14, 13, 16, 15,
                            18, 17, 20, 19, 22, 21, 24, 23, 26, 25, 28, 27, 30, 29, 32, 31};
  for (int i = 0; i < 33; ++i) EXPECT_EQ(HumanBodyTrackerLandmarks::SwapLeftRightLandmarks(i), partners[i]) << i;
  // Indices outside 0 to 32 come back unchanged instead of being clamped, so a caller still has to
  // check the range before indexing a list with the result.
  EXPECT_EQ(HumanBodyTrackerLandmarks::SwapLeftRightLandmarks(-1), -1);
  EXPECT_EQ(HumanBodyTrackerLandmarks::SwapLeftRightLandmarks(33), 33);
  EXPECT_EQ(HumanBodyTrackerLandmarks::RotationOf(ScreenOrientation::Portrait), 90);
  EXPECT_EQ(HumanBodyTrackerLandmarks::RotationOf(ScreenOrientation::PortraitUpsideDown), 270);
  EXPECT_EQ(HumanBodyTrackerLandmarks::RotationOf(ScreenOrientation::LandscapeLeft), 0);
  EXPECT_EQ(HumanBodyTrackerLandmarks::RotationOf(ScreenOrientation::LandscapeRight), 180);
  // An unknown orientation is treated like landscape left, which needs no turn.
  EXPECT_EQ(HumanBodyTrackerLandmarks::RotationOf(ScreenOrientation::Unknown), 0);
}

}  // namespace
