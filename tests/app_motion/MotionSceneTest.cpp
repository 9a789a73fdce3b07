/*
 * Checks the motion panel end to end: a simulated AR device supplies a person, the trackers pose
 * proxy skeletons, a capture freezes a pose, and the character hub plays that pose or a motion
 * file on the loaded character. The fixture's Build starts the device first, then the menu panels,
 * then the motion scene that hooks into them. Tests act through the same toggles, buttons and
 * drop-down list a user has, and read the result from bone positions and component states.
 * Landmark tests must also wait for the tracker's background set-up before they switch it on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/MotionSceneBuilder.h"
#include "app/PanelsSceneBuilder.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanPoseTransfer.h"
#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/SimulatedPoseLandmarker.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Screen.h"
#include "engine/pose/TextureTransfer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/bodytracking/ExternalMoationManager.h"
#include "src/common/PlayerPrefsKey.h"
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"
#include "src/menu/OcclutionSettingsUIManager.h"
#include "tests/src/bodytracking/BodyTrackingFixture.h"
#include "tests/src/character_hub/HubFixture.h"

using namespace quillora;

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Looked up from the proxy's root by Transform's Find, so every name on the way has to match the
// skeleton; a renamed or inserted joint makes the lookup fail.
const char* kRightHandPath =
    "Root/Hips/Spine1/Spine2/Spine3/Spine4/Spine5/Spine6/Spine7/RightShoulder1/RightArm/RightForearm/RightHand";

// The motion panel as the app builds it: the simulated AR world, the character hub with a loaded humanoid, the
// occlusion panel's interlock and the motion scene on the panels canvas.
class MotionSceneTest : public hub_test::HubTest {
 protected:
  // The base fixture comes first, then the global state that a former test may have changed. The
  // landmarker is registered here so that it is in place before Build creates the tracker.
  void SetUp() override {
    HubTest::SetUp();
    Screen::Reset();
    Application::Reset();
    pose::SetAsyncGPUReadbackSupported(true);
    pose::SimulatedPoseLandmarker::Register();
    prefs = fs::path(Paths::temporaryCachePath()) / "motion-scene-prefs.json";
    // The old file is removed before the preferences are pointed at it, and the key cache is
    // cleared after, so no setting from an earlier test is read.
    fs::remove(prefs);
    PlayerPrefs::UseFile(prefs.string());
    PlayerPrefsKey::ResetCacheForTests();
    motions = fs::path(Paths::persistentDataPath()) / "Motions";
    // Each test starts without a motion folder. A test that wants its own files in the list writes
    // them between this and Build.
    fs::remove_all(motions);
  }
  void TearDown() override {
    // The platform is stopped before the base fixture takes its objects down.
    ARPlatform::Stop();
    HubTest::TearDown();
    Application::Reset();
    PlayerPrefsKey::ResetCacheForTests();
    PlayerPrefs::UseFile("");
    fs::remove_all(motions);
  }

  // Puts the scene together from a world in JSON. With scripted set, the scene switches landmarks
  // on and off by itself during the window given below.
  void Build(const std::string& world = bodytest::PersonWorld(), bool scripted = false) {
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(world));
    // Started before the AR components are created, so that they find a running device.
    ARPlatform::Start(device);
    // Lives until the function returns, so the camera, the panels and the motion scene are all
    // created inside one load.
    SceneLoadScope load;
    origin = GameObject::Create("AR Session Origin");
    origin->AddComponent<ARSession>();
    origin->AddComponent<ARPlaneManager>();
    GameObject* cam = GameObject::Create("AR Camera", origin->transform());
    cam->setTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->AddComponent<ARPoseDriver>();
    cam->AddComponent<ARCameraManager>();
    auto* container = cam->AddComponent<ARCameraImageContainer>();
    // Comes before the motion scene, whose references need this canvas and the interlock between
    // capture and occlusion.
    panels = quillora::BuildMenuPanels({origin, nullptr, nullptr, false});
    quillora::MotionSceneRefs refs;
    refs.characterManager = hub;
    refs.arCameraImageContainer = container;
    refs.arSessionOrigin = origin;
    refs.panelsCanvas = panels.canvas;
    refs.toggleLimitation = panels.toggleLimitation;
    refs.scripted = scripted;
    // Seconds of engine time; the scripted test below waits until just past the upper limit.
    refs.scriptedLandmarksFrom = 0.5f;
    refs.scriptedLandmarksUntil = 3.0f;
    scene = quillora::BuildMotionScene(refs);
  }
  // Frames until the landmark tracker has set up (its model copies run on workers) and the panel has seen it.
  void UntilTrackerSetUp() {
    // Ends as soon as set-up is done. 200 rounds of up to 20 ms bound the waiting to about 4 s,
    // after which the assertion fails instead of the test hanging.
    for (int i = 0; i < 200 && !scene.landmarksTracker->setupFinished; ++i) {
      TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(20));
      PlayerLoop::Step(1);
    }
    ASSERT_TRUE(scene.landmarksTracker->setupFinished);
    PlayerLoop::Step(1);
  }
  // Used after Build. The pointer hit is set before the hub is asked to show the character, and
  // the assertion makes sure that later bone checks look at a character that is really in the
  // scene.
  void ShowCharacter() {
    LoadModel();
    SetPointerHit(true);
    hub->AppearCharacter();
    ASSERT_TRUE(model.root->activeInHierarchy());
  }
  // The match is exact, letter case included. Entry 0 is "None", so tests ask for at least 1 for a
  // file; -1 means the file was not listed.
  int OptionIndex(const std::string& name) const {
    const auto& options = scene.motionSelecter->options;
    for (size_t i = 0; i < options.size(); ++i)
      if (options[i].text == name) return static_cast<int>(i);
    return -1;
  }
  // The landmark's enum value is the index into the setters, so their order has to follow the
  // enum.
  PoseSetter* Marker(BodyLandmark l) const { return scene.jointPositioner->poseSetters[static_cast<size_t>(l)].get(); }
  // The argument true finds the renderer even while the proxy is inactive.
  static SkinnedMeshRenderer* Skin(GameObject* proxy) {
    return proxy->GetComponentInChildren<SkinnedMeshRenderer>(true);
  }
  // Height of the hand relative to its upper arm, in metres. An arm held out sideways gives about
  // 0; with the shoulder at 1.35 and the hand hanging at 0.85 the result is -0.5. Tests take above
  // -0.15 as raised and below -0.3 as hanging.
  float HandAboveShoulder(HumanBodyBones hand, HumanBodyBones upperArm) const {
    return model.Get(hand)->position().y - model.Get(upperArm)->position().y;
  }

  fs::path prefs, motions;
  std::shared_ptr<sim::ARSimulator> device;
  GameObject* origin = nullptr;
  quillora::PanelsScene panels;
  quillora::MotionScene scene;
};

// Covers the state right after building, before anything is pressed: references, listed motions,
// the greyed controls of disable mode, and the panel buttons that close one another.
TEST_F(MotionSceneTest, ThePanelIsBuiltClosedWithItsControlsBoundAndTheInterlockWired) {
  LogCapture log;
  Build();
  PlayerLoop::Step(1);
  ExternalMoationManager* m = scene.manager;
  ASSERT_TRUE(m && scene.panel && scene.openButton);
  EXPECT_FALSE(scene.panel->activeSelf());
  // Pointers are compared, so the manager has to hold the very objects of this scene and not
  // merely some of the right type.
  EXPECT_EQ(m->motionSelecter.get(), scene.motionSelecter);
  EXPECT_EQ(m->landmarksBodyTracker.get(), scene.landmarksTracker);
  EXPECT_EQ(m->jointPositioner.get(), scene.jointPositioner);
  EXPECT_EQ(m->controlledRobotPoseTransfer.get(), scene.controlledProxy->GetComponent<HumanPoseTransfer>());
  EXPECT_TRUE(m->controlledRobotBoneController);
  EXPECT_TRUE(m->controlledRobotLandmarksMeshRenderer);
  EXPECT_TRUE(scene.controlledProxy->activeSelf());  // activated by the set-up
  EXPECT_EQ(scene.landmarkProxy->GetComponentInChildren<SkinnedMeshRenderer>()->bones().size(), 91u);
  EXPECT_EQ(scene.jointPositioner->poseSetters.size(), 33u);
  // The shipped motion is put into the data folder and listed.
  EXPECT_TRUE(fs::exists(motions / quillora::kShippedMotionFile));
  // At least two entries: "None" and the shipped file.
  ASSERT_GE(scene.motionSelecter->options.size(), 2u);
  EXPECT_EQ(scene.motionSelecter->options[0].text, "None");
  EXPECT_GE(OptionIndex(quillora::kShippedMotionFile), 1);

  // Disable mode; no 3D body tracking on this device.
  EXPECT_TRUE(scene.disableToggle->isOn());
  // The default world does not declare 3D body tracking, so this toggle stays grey even in a
  // finished scene.
  EXPECT_FALSE(scene.arBodyToggle->interactable());
  EXPECT_FALSE(scene.captureButton->interactable());
  EXPECT_FALSE(scene.showButton->interactable());
  EXPECT_TRUE(scene.landmarksTracker->paused);
  EXPECT_EQ(panels.toggleLimitation->CaptureModeToggle.get(), scene.arBodyToggle);
  EXPECT_FALSE(panels.toggleLimitation->CaptureModeToggleDefaultInteractable());
  // The landmark toggle is checked only after this, because the tracker's set-up finishes some
  // frames after the scene is built.
  UntilTrackerSetUp();
  EXPECT_TRUE(scene.landmarksTracker->IsReady());
  EXPECT_TRUE(scene.landmarksToggle->interactable());

  // The buttons open one settings panel at a time.
  scene.openButton->Press();
  EXPECT_TRUE(scene.panel->activeSelf());
  GameObject::Find("OcclusionSettingsButton")->GetComponent<Button>()->Press();
  EXPECT_FALSE(scene.panel->activeSelf());
  EXPECT_TRUE(panels.occlusionPanel->activeSelf());
  scene.openButton->Press();
  EXPECT_TRUE(scene.panel->activeSelf());
  EXPECT_FALSE(panels.occlusionPanel->activeSelf());
  // Two more frames, so that errors raised by an update after the presses are still caught in the
  // log.
  PlayerLoop::Step(2);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "was not found"), 0u);
}

// Where the platform tracks bodies, AR body capture greys out the depth-based occlusions and they grey it out.
TEST_F(MotionSceneTest, ARBodyCaptureAndDepthOcclusionGreyEachOtherOut) {
  // The extra fields are added to the person's world, so the simulated device offers both features
  // that compete.
  Build(bodytest::PersonWorld(R"("bodyTracking3D": true, "environmentDepth": true)"));
  PlayerLoop::Step(2);
  scene.openButton->Press();
  OcclutionSettingsUIManager* occlusion = panels.occlusionSettings;
  ASSERT_TRUE(occlusion);
  EXPECT_TRUE(scene.arBodyToggle->interactable());
  EXPECT_TRUE(panels.toggleLimitation->CaptureModeToggleDefaultInteractable());
  EXPECT_TRUE(occlusion->depthOcclusionToggle->interactable());

  // No frame runs between a toggle and the checks after it, so the interlock has to act inside the
  // setIsOn call.
  scene.arBodyToggle->setIsOn(true);
  EXPECT_FALSE(occlusion->depthOcclusionToggle->interactable());
  EXPECT_TRUE(scene.humanBodyTracker->enabled());
  EXPECT_TRUE(scene.arHumanBodyManager->enabled());
  // Switching to disable mode has to release the occlusion toggle and stop the tracker. It also
  // prepares the reverse direction, which needs body capture to be off.
  scene.disableToggle->setIsOn(true);
  EXPECT_TRUE(occlusion->depthOcclusionToggle->interactable());
  EXPECT_FALSE(scene.humanBodyTracker->enabled());

  // The same rule from the other side: depth occlusion greys out body capture, and switching it
  // off gives the toggle back.
  occlusion->depthOcclusionToggle->setIsOn(true);
  EXPECT_FALSE(scene.arBodyToggle->interactable());
  occlusion->depthOcclusionToggle->setIsOn(false);
  EXPECT_TRUE(scene.arBodyToggle->interactable());
}

// The platform's body: a skeleton of the proxy's joints stands on it; captured and shown, the character raises
// her left hand as the person does.
TEST_F(MotionSceneTest, ATrackedARBodyIsFollowedCapturedAndShownOnTheCharacter) {
  Build(bodytest::PersonWorld(R"("bodyTracking3D": true)"));
  ShowCharacter();
  PlayerLoop::Step(1);
  scene.openButton->Press();
  scene.arBodyToggle->setIsOn(true);
  // The body is not there at once; a few frames let the device report it and the tracker create
  // its skeleton.
  PlayerLoop::Step(3);
  BoneController* tracked = scene.humanBodyTracker->GetFirstBoneController();
  ASSERT_TRUE(tracked);
  // Index 1 is used as the hips. The checks that follow confirm it by place: about 0.95 m up and
  // 2.5 m along z, where the simulated person stands.
  Transform* hips = tracked->boneMapping[1].get();
  ASSERT_TRUE(hips);
  EXPECT_TRUE(hips->IsChildOf(tracked->transform()));
  EXPECT_NEAR(hips->position().y, 0.95f, 0.1f);
  EXPECT_NEAR(hips->position().z, 2.5f, 0.1f);
  // Its body is skinned to its own bones, not to the template's.
  EXPECT_EQ(tracked->GetComponentInChildren<SkinnedMeshRenderer>()->bones()[1].get(), hips);

  scene.captureButton->Press();
  // The capture has to leave joints with the manager, which the show button then depends on.
  ASSERT_TRUE(scene.manager->xrHumanBodyJoints);
  EXPECT_TRUE(Skin(scene.controlledProxy)->enabled());
  scene.showButton->Press();
  ASSERT_TRUE(hub->IsExternalAnimationMode());
  PlayerLoop::Step(2);
  // The two limits work as a pair: a raised left hand and a hanging right one. A mirrored pose
  // would fail both, and a character left in a T-pose would fail the second.
  EXPECT_GT(HandAboveShoulder(HumanBodyBones::LeftHand, HumanBodyBones::LeftUpperArm), -0.15f);
  EXPECT_LT(HandAboveShoulder(HumanBodyBones::RightHand, HumanBodyBones::RightUpperArm), -0.3f);
  scene.stopButton->Press();
  EXPECT_FALSE(hub->IsExternalAnimationMode());
}

// Follows landmark data from the tracker to the markers and on to the proxy's bones, then proves
// that disable mode cuts this path.
TEST_F(MotionSceneTest, LandmarksMoveTheMarkersAndTheProxyAndDisableStopsThem) {
  Build();
  UntilTrackerSetUp();
  scene.openButton->Press();
  Transform* hand = scene.landmarkProxy->transform()->Find(kRightHandPath);
  ASSERT_TRUE(hand);
  // Copied by value before tracking starts, as the base line for how far hand and marker move.
  const Vector3 handBefore = hand->position();
  PoseSetter* wrist = Marker(BodyLandmark::RightWrist);
  const Vector3 wristBefore = wrist->transform()->position();

  scene.landmarksToggle->setIsOn(true);
  EXPECT_FALSE(scene.landmarksTracker->paused);
  EXPECT_TRUE(scene.jointPositioner->enabled());
  EXPECT_TRUE(Skin(scene.landmarkProxy)->enabled());
  EXPECT_TRUE(scene.captureButton->interactable());
  // Tracking takes several frames from camera picture to marker, so one step would not be enough.
  PlayerLoop::Step(6);
  // The markers stand on the person's joints, moved 2 m ahead of the camera, and the proxy follows them.
  const Vector3 wristNow = wrist->transform()->position();
  EXPECT_GT(Vector3::Distance(wristNow, wristBefore), 0.5f);
  EXPECT_TRUE(wrist->meshRenderer->enabled());
  Transform* camera = Camera::main()->transform();
  // Measured in the camera's own space, where z is the distance ahead, so the check holds wherever
  // the camera stands in the world.
  EXPECT_NEAR(camera->InverseTransformPoint(Marker(BodyLandmark::LeftHip)->transform()->position()).z, 2.0f, 0.3f);
  // It stands under its hip markers, facing the camera.
  const Vector3 hips = (Marker(BodyLandmark::LeftHip)->transform()->position() +
                        Marker(BodyLandmark::RightHip)->transform()->position()) *
                       0.5f;
  const Vector3 root = scene.landmarkProxy->transform()->position();
  // The heights are set to 0, which compares only the place on the ground; it has to agree within
  // a millimetre.
  EXPECT_LT(Vector3::Distance(Vector3(root.x, 0, root.z), Vector3(hips.x, 0, hips.z)), 1e-3f);
  // A positive dot product means that the proxy's forward direction is less than 90 degrees off
  // the direction to the camera.
  EXPECT_GT(Vector3::Dot(scene.landmarkProxy->transform()->forward(), camera->position() - root), 0.0f);
  // Checked twice: relative to the start, where a hand 1.2 m away has to end within 0.6 m, and
  // then within a fixed 0.15 m. The first shows that the hand moved toward the marker, the second
  // that it arrived.
  EXPECT_LT(Vector3::Distance(hand->position(), wristNow), Vector3::Distance(handBefore, wristNow) * 0.5f);
  EXPECT_LT(Vector3::Distance(hand->position(), wristNow), 0.15f);

  // Disable: the tracker pauses and no longer moves the markers.
  scene.disableToggle->setIsOn(true);
  EXPECT_TRUE(scene.landmarksTracker->paused);
  EXPECT_FALSE(scene.jointPositioner->enabled());
  EXPECT_FALSE(Skin(scene.landmarkProxy)->enabled());
  EXPECT_FALSE(scene.captureButton->interactable());
  PlayerLoop::Step(2);  // the step under way finishes
  // A place tracking would not choose. If a late result still reached the marker during the next
  // six frames, it would leave this spot and the comparison would fail. The marker is moved only
  // after the running step has had its two frames.
  wrist->transform()->setPosition({5, 5, 5});
  PlayerLoop::Step(6);
  EXPECT_EQ(wrist->transform()->position(), Vector3(5, 5, 5));
}

// The person raises the left arm sideways: captured and shown, the character raises her left hand.
TEST_F(MotionSceneTest, ACapturedLandmarkPoseShowsOnTheCharacterUntilStopped) {
  Build();
  ShowCharacter();
  UntilTrackerSetUp();
  scene.openButton->Press();
  scene.landmarksToggle->setIsOn(true);
  // The capture takes the pose of the moment, so the proxy needs these frames to reach the
  // person's pose first.
  PlayerLoop::Step(6);
  scene.captureButton->Press();
  EXPECT_TRUE(scene.showButton->interactable());
  EXPECT_TRUE(Skin(scene.controlledProxy)->enabled());
  scene.showButton->Press();
  ASSERT_TRUE(hub->IsExternalAnimationMode());
  // The hub has to read from the controlled proxy, which holds the captured pose, and not from the
  // proxy that follows the landmarks live.
  EXPECT_EQ(hub->sourceTransferParams().sourceTransfer.get(), scene.controlledProxy->GetComponent<HumanPoseTransfer>());
  EXPECT_TRUE(scene.stopButton->interactable());
  // The pose reaches the character's bones in the frames after the show button, not within the
  // press.
  PlayerLoop::Step(2);
  EXPECT_GT(HandAboveShoulder(HumanBodyBones::LeftHand, HumanBodyBones::LeftUpperArm), -0.15f);
  EXPECT_LT(HandAboveShoulder(HumanBodyBones::RightHand, HumanBodyBones::RightUpperArm), -0.3f);

  scene.stopButton->Press();
  EXPECT_FALSE(hub->IsExternalAnimationMode());
  EXPECT_FALSE(scene.stopButton->interactable());
}

TEST_F(MotionSceneTest, AMotionFileFromTheListDrivesTheCharacterAndAnUnreadableOneChangesNothing) {
  fs::create_directories(motions / "extra");
  // Cut off in the middle of the hierarchy, so it is listed but cannot be read. It lies in a
  // subfolder and has an upper-case extension, which shows that the list covers both. The files
  // are written before Build because the list is filled while the scene is built.
  std::ofstream(motions / "extra" / "Broken.BVH") << "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0\n";
  std::ofstream(motions / "extra" / "Gone.bvh") << "HIERARCHY\n";
  Build();
  ShowCharacter();
  const int sway = OptionIndex(quillora::kShippedMotionFile), broken = OptionIndex("Broken.BVH"),
            gone = OptionIndex("Gone.bvh");
  ASSERT_GE(sway, 1);
  ASSERT_GE(broken, 1);
  ASSERT_GE(gone, 1);
  // Removed only after its index is known: the entry stays in the list while its file is gone.
  fs::remove(motions / "extra" / "Gone.bvh");  // unreadable by the time it is chosen

  // Capturing starts after the build, so the count below belongs to the two bad choices alone.
  // Each has to log exactly one error.
  LogCapture log;
  for (int bad : {broken, gone}) {  // nothing playing: she keeps her own animation
    scene.motionSelecter->setValue(bad);
    EXPECT_FALSE(hub->IsExternalAnimationMode());
  }
  EXPECT_EQ(log.Count(LogLevel::Error, "Exeption: "), 2u);

  scene.motionSelecter->setValue(sway);
  ASSERT_TRUE(hub->IsExternalAnimationMode());
  ASSERT_TRUE(scene.manager->bvhContext && scene.manager->bvhContext->Root());
  // Kept to recognise the playing motion by its root object. A failed choice that rebuilt the same
  // motion would give another root and be noticed.
  GameObject* playing = scene.manager->bvhContext->Root();
  // Through the whole sway she stands: her lower foot stays at her floor (her root's height).
  for (int frame = 0; frame < 240; ++frame) {
    PlayerLoop::Step(1);
    const float floor = model.root->transform()->position().y;
    // The lower of the two feet counts, so one may lift while the other stands. She may neither
    // float nor sink by more than 2 cm. ASSERT ends the test at the first bad frame instead of
    // reporting up to 240.
    const float lowest =
        std::min(model.Get(HumanBodyBones::LeftToes)->position().y, model.Get(HumanBodyBones::RightToes)->position().y);
    ASSERT_NEAR(lowest, floor, 0.02f) << "frame " << frame;
  }
  // The idle sway lets the arms hang from her T-pose.
  EXPECT_LT(HandAboveShoulder(HumanBodyBones::LeftHand, HumanBodyBones::LeftUpperArm), -0.3f);
  EXPECT_LT(HandAboveShoulder(HumanBodyBones::RightHand, HumanBodyBones::RightUpperArm), -0.3f);

  // The same bad files again, now with something to lose: a new motion may replace the current one
  // only after it has been read successfully.
  for (int bad : {broken, gone}) {  // a motion playing: it goes on
    scene.motionSelecter->setValue(bad);
    EXPECT_TRUE(hub->IsExternalAnimationMode());
    EXPECT_EQ(scene.manager->bvhContext->Root(), playing);
  }
  scene.motionSelecter->setValue(0);  // "None": her own animation again
  EXPECT_FALSE(hub->IsExternalAnimationMode());
}

// No control is touched here; the scene itself has to switch landmarks on, and off again when its
// window ends.
TEST_F(MotionSceneTest, ScriptedRunsSwitchLandmarksOnForAWhileWhereAPersonStands) {
  Build(bodytest::PersonWorld(), true);
  // Waits for the toggle and not for a fixed time, since the tracker's set-up runs on workers and
  // its length varies; 100 rounds bound the wait.
  for (int i = 0; i < 100 && !scene.landmarksToggle->isOn(); ++i) {
    TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(20));
    PlayerLoop::Step(1);
  }
  ASSERT_TRUE(scene.landmarksToggle->isOn());
  EXPECT_FALSE(scene.landmarksTracker->paused);
  while (Time::time() < 3.1f) PlayerLoop::Step(1);
  // The loop above runs to 3.1 s, a little past the window's end at 3.0, so the switch back to
  // disable mode has had frames to happen.
  EXPECT_TRUE(scene.disableToggle->isOn());
  EXPECT_TRUE(scene.landmarksTracker->paused);
}

}  // namespace
