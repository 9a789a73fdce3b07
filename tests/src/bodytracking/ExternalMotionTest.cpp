/*
 * Operates ExternalMoationManager through a dropdown, toggles and buttons and checks the motions
 * and captured poses that reach the character. The fixture adds an empty motion folder and a
 * scripted pose calculator to the hub test, and MakePanel adds a simulated AR device and the
 * scene, creating the manager last with its references filled in. A motion file goes through
 * OnSelected; a captured pose goes through CapturePose onto a controlled proxy, and ShowPose makes
 * that proxy the character's source. Motion files have to be written before MakePanel, since the
 * list is read right after it.
 */
#include <filesystem>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanPoseTransfer.h"
#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/core/Debug.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Toggle.h"
#include "src/bodytracking/ExternalMoationManager.h"
#include "tests/src/bodytracking/BodyTrackingFixture.h"
#include "tests/src/character_hub/HubFixture.h"

using namespace quillora;

using namespace engine;
using Method = ExternalMoationManager::CaptureMethod;
using Availability = ExternalMoationManager::Availability;
namespace fs = std::filesystem;

namespace {

// Stands in for the receiver of the toggle limitation and records what the panel tells it. The
// value starts as true, so a false proves a call was made, and the counter shows how often.
class FakeLimitation : public Behaviour, public ICaptureModeToggleLimitation {
 public:
  void SetCaptureModeToggleDefaultInteractable(bool v) override {
    value = v;
    ++calls;
  }
  bool CaptureModeToggleDefaultInteractable() const override { return value; }
  bool value = true;
  int calls = 0;
};

// Hips, spine, head, two arms and two legs in centimetres; the spine bends forward by 20 degrees and the left
// forearm turns by 30 degrees about the arm, both over one second.
const char* kMotion = R"(HIERARCHY
ROOT Hips
{
  OFFSET 0 95 0
  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
  JOINT Spine
  {
    OFFSET 0 10 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    JOINT Head
    {
      OFFSET 0 50 0
      CHANNELS 3 Zrotation Xrotation Yrotation
      End Site
      {
        OFFSET 0 20 0
      }
    }
    JOINT LeftArm
    {
      OFFSET 20 40 0
      CHANNELS 3 Zrotation Xrotation Yrotation
      JOINT LeftForeArm
      {
        OFFSET 30 0 0
        CHANNELS 3 Zrotation Xrotation Yrotation
        JOINT LeftHand
        {
          OFFSET 25 0 0
          CHANNELS 3 Zrotation Xrotation Yrotation
          End Site
          {
            OFFSET 10 0 0
          }
        }
      }
    }
    JOINT RightArm
    {
      OFFSET -20 40 0
      CHANNELS 3 Zrotation Xrotation Yrotation
      JOINT RightForeArm
      {
        OFFSET -30 0 0
        CHANNELS 3 Zrotation Xrotation Yrotation
        JOINT RightHand
        {
          OFFSET -25 0 0
          CHANNELS 3 Zrotation Xrotation Yrotation
          End Site
          {
            OFFSET -10 0 0
          }
        }
      }
    }
  }
  JOINT LeftUpLeg
  {
    OFFSET 10 -5 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    JOINT LeftLeg
    {
      OFFSET 0 -45 0
      CHANNELS 3 Zrotation Xrotation Yrotation
      JOINT LeftFoot
      {
        OFFSET 0 -45 0
        CHANNELS 3 Zrotation Xrotation Yrotation
        End Site
        {
          OFFSET 0 -5 12
        }
      }
    }
  }
  JOINT RightUpLeg
  {
    OFFSET -10 -5 0
    CHANNELS 3 Zrotation Xrotation Yrotation
    JOINT RightLeg
    {
      OFFSET 0 -45 0
      CHANNELS 3 Zrotation Xrotation Yrotation
      JOINT RightFoot
      {
        OFFSET 0 -45 0
        CHANNELS 3 Zrotation Xrotation Yrotation
        End Site
        {
          OFFSET 0 -5 12
        }
      }
    }
  }
}
MOTION
Frames: 2
Frame Time: 1.0
0 95 0 0 0 0  0 0 0  0 0 0  0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0
0 95 0 0 0 0  0 20 0  0 0 0  0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 0 0
)";

// The hub with a loaded character (HubTest) and the motion panel around it.
class ExternalMotion : public hub_test::HubTest {
 protected:
  // The base set-up runs first, as the hub and its character come from there.
  void SetUp() override {
    HubTest::SetUp();
    pose::SetAsyncGPUReadbackSupported(true);
    // Registered by name in a table outside the fixture, so TearDown has to remove it again.
    pose::RegisterCalculator("ScriptedPose", [] {
      return std::make_unique<bodytest::ScriptedPoseCalculator>(std::make_shared<bodytest::ScriptedPose>());
    });
    folder = (fs::path(Paths::temporaryCachePath()) / "motions").string();
    // Clears what an earlier run may have left, so the dropdown lists only files that the test
    // itself writes.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  // Ends the model copies first and leaves the base class until last, the reverse of SetUp.
  // Readback support is global and is put back to true for later tests.
  void TearDown() override {
    bodytest::EndModelCopies();
    pose::UnregisterCalculator("ScriptedPose");
    pose::SetAsyncGPUReadbackSupported(true);
    ARPlatform::Stop();
    HubTest::TearDown();
  }

  // Puts one component on a new object of its own, so switching a control affects no other.
  template <class T>
  T* Control(const char* name) {
    return GameObject::Create(name)->AddComponent<T>();
  }

  // The panel, with two copies of one humanoid as landmark and controlled proxies.
  ExternalMoationManager* MakePanel(const std::string& world, bool trackerReady = true) {
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(world));
    // The platform is started before the AR components are created.
    ARPlatform::Start(device);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->AddComponent<Camera>();
    landmarkProxy = animtest::MakeHumanoid("LandmarkProxy");
    GameObject::Create("Skin", landmarkProxy.root->transform())->AddComponent<SkinnedMeshRenderer>();
    robotParent = GameObject::Create("ControlledRobotParent");
    controlled = animtest::MakeHumanoid("ControlledRobot", robotParent->transform());
    GameObject::Create("Skin", controlled.root->transform())->AddComponent<SkinnedMeshRenderer>();
    controlled.root->AddComponent<BoneController>();
    controlled.root->AddComponentWith<HumanPoseTransfer>([&](HumanPoseTransfer& t) { t.avatar = controlled.avatar; });
    // Starts inactive, so a test can see that the panel itself switches the proxy on.
    controlled.root->SetActive(false);

    dropdown = Control<Dropdown>("MotionSelecter");
    disable = Control<Toggle>("Disable");
    landmarks = Control<Toggle>("Landmarks");
    arBody = Control<Toggle>("ARBody");
    // Sets the start state without calling listeners; only a change made later by a test counts as
    // a mode switch.
    for (Toggle* t : {disable, landmarks, arBody}) t->SetIsOnWithoutNotify(false);
    // Stays locked until the tracker has been set up, which the first test checks in both states.
    landmarks->setInteractable(false);
    capture = Control<Button>("Capture");
    show = Control<Button>("Show");
    stop = Control<Button>("Stop");
    limitation = Control<FakeLimitation>("Limitation");
    bodies = Control<ARHumanBodyManager>("Bodies");
    bodyTracker = GameObject::Create("HumanBodyTracker")->AddComponentWith<HumanBodyTracker>([&](HumanBodyTracker& t) {
      t.setHumanBodyManager(bodies);
    });
    GameObject* jointTemplate = GameObject::Create("JointTemplate");
    jointTemplate->AddComponent<PoseSetter>();
    // Creates the markers from a template object carrying a PoseSetter; the mode test checks that
    // they are enabled for landmarks only.
    markers = GameObject::Create("JointPositioner")->AddComponentWith<JointPositioner>([&](JointPositioner& j) {
      j.jointTemplate = jointTemplate;
    });
    const std::string models = posetest::MakeModelFolder("panel-models");
    tracker = GameObject::Create("PoseTracking")
                  ->AddComponentWith<HumanBodyTrackerLandmarks>([&](HumanBodyTrackerLandmarks& t) {
                    t._configAsset = trackerReady ? bodytest::ScriptedConfig() : std::string();
                    t.modelSourceDirectory = models;
                  });
    // Comes last because its references point at the objects made above. They are filled in by the
    // callback passed along with the component.
    return GameObject::Create("ExternalMoationManager")
        ->AddComponentWith<ExternalMoationManager>([&](ExternalMoationManager& m) {
          m.motionSelecter = dropdown;
          m.characterManager = hub;
          m.arHumanBodyManager = bodies;
          m.toggleLimitation = Ref<ICaptureModeToggleLimitation>(limitation);
          m.captureDisableToggle = disable;
          m.captureMethodToggleLandmarks = landmarks;
          m.captureMethodToggleARBody = arBody;
          m.captureButton = capture;
          m.showPoseButton = show;
          m.stopPoseButton = stop;
          m.humanBodyTracker = bodyTracker;
          m.landmarksBodyTracker = tracker;
          m.jointPositioner = markers;
          m.controlledRobot = controlled.root;
          m.controlledRobotLandmarksTrans = landmarkProxy.root->transform();
          m.motionSearchDirectory = folder;
        });
  }
  // The character loaded and shown at the pointer's hit.
  void ShowCharacter() {
    LoadModel();
    SetPointerHit(true);
    hub->AppearCharacter();
    ASSERT_TRUE(model.root->activeInHierarchy());
  }
  void UntilTrackerSetUp() {
    // The same frames on any machine: the model copies end before each one.
    for (int i = 0; i < 200 && !tracker->setupFinished; ++i) {
      bodytest::EndModelCopies();
      PlayerLoop::Step(1);
    }
    ASSERT_TRUE(tracker->setupFinished);
    // One more step lets the panel react to the finished set-up before the caller checks its
    // toggles. Finished does not mean usable: the flag is expected after a failed set-up as well.
    PlayerLoop::Step(1);
  }
  // The true argument includes inactive objects, so the renderer is found even while its proxy is
  // switched off.
  SkinnedMeshRenderer* Skin(animtest::Humanoid& h) { return h.root->GetComponentInChildren<SkinnedMeshRenderer>(true); }

  std::string folder;
  std::shared_ptr<sim::ARSimulator> device;
  animtest::Humanoid landmarkProxy, controlled;
  GameObject* robotParent = nullptr;
  Dropdown* dropdown = nullptr;
  Toggle *disable = nullptr, *landmarks = nullptr, *arBody = nullptr;
  Button *capture = nullptr, *show = nullptr, *stop = nullptr;
  FakeLimitation* limitation = nullptr;
  ARHumanBodyManager* bodies = nullptr;
  HumanBodyTracker* bodyTracker = nullptr;
  JointPositioner* markers = nullptr;
  HumanBodyTrackerLandmarks* tracker = nullptr;
};

TEST_F(ExternalMotion, SetUpListsMotionFilesAndGatesTheCaptureToggles) {
  // The files lie one and two folders deep and one has an upper-case extension, so the search must
  // descend and ignore case. The text file must not be listed.
  posetest::WriteFile(fs::path(folder) / "sub" / "Walk.BVH", kMotion);
  posetest::WriteFile(fs::path(folder) / "sub" / "deeper" / "wave.bvh", kMotion);
  posetest::WriteFile(fs::path(folder) / "notes.txt", "not a motion");
  ExternalMoationManager* panel = MakePanel(bodytest::PersonWorld());
  // The entry None comes first, so two files make three options and a file's option is its index
  // plus one.
  ASSERT_EQ(dropdown->options.size(), 3u);
  EXPECT_EQ(dropdown->options[0].text, "None");
  std::vector<std::string> names{dropdown->options[1].text, dropdown->options[2].text};
  // A directory walk has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Walk.BVH", "wave.bvh"}));
  EXPECT_EQ(panel->bvhFilePaths.size(), 2u);
  // No 3D body tracking on this device.
  EXPECT_FALSE(panel->IsARBodyTrackingAvailable());
  EXPECT_FALSE(arBody->interactable());
  // Exactly one call, with false, because the simulated device offers no 3D body tracking.
  EXPECT_EQ(limitation->calls, 1);
  EXPECT_FALSE(limitation->value);
  EXPECT_FALSE(show->interactable());
  EXPECT_FALSE(stop->interactable());
  EXPECT_FALSE(capture->interactable());  // Disable mode
  EXPECT_TRUE(controlled.root->activeSelf());
  // Landmark tracking is neither available nor refused until its set-up ends, and the toggle stays
  // locked meanwhile.
  EXPECT_EQ(panel->IsLandmarksBodyTrackingAvailable(), Availability::Unknown);
  EXPECT_FALSE(landmarks->interactable());
  UntilTrackerSetUp();
  EXPECT_EQ(panel->IsLandmarksBodyTrackingAvailable(), Availability::Available);
  EXPECT_EQ(panel->IsBodyTrackingAvailable(), Availability::Available);
  EXPECT_TRUE(landmarks->interactable());
}

TEST_F(ExternalMotion, FailedLandmarkSetUpKeepsItsToggleOffAndEmptyFolderListsNone) {
  // The extra world setting gives the device 3D body tracking, so this test has the AR method
  // without the landmark one.
  ExternalMoationManager* panel = MakePanel(bodytest::PersonWorld(R"("bodyTracking3D": true)"), false);
  ASSERT_EQ(dropdown->options.size(), 1u);
  EXPECT_TRUE(panel->IsARBodyTrackingAvailable());
  EXPECT_TRUE(arBody->interactable());
  EXPECT_TRUE(limitation->value);
  UntilTrackerSetUp();
  EXPECT_EQ(panel->IsLandmarksBodyTrackingAvailable(), Availability::NotAvailable);
  // One working method is enough for the overall answer, although the landmark method has just
  // been refused.
  EXPECT_EQ(panel->IsBodyTrackingAvailable(), Availability::Available);
  EXPECT_FALSE(landmarks->interactable());
}

TEST_F(ExternalMotion, ModeSwitchesPauseAndResumeTheRightTrackers) {
  MakePanel(bodytest::PersonWorld(R"("bodyTracking3D": true)"));
  UntilTrackerSetUp();
  // Checks the whole state for one mode, so a tracker left running from the previous mode is
  // noticed as well as one that failed to start.
  auto expectMode = [&](Method m) {
    const bool lm = m == Method::Landmarks, ar = m == Method::ARBody;
    EXPECT_EQ(tracker->paused, !lm);
    EXPECT_EQ(markers->enabled(), lm);
    EXPECT_EQ(Skin(landmarkProxy)->enabled(), lm);
    EXPECT_EQ(bodyTracker->enabled(), ar);
    EXPECT_EQ(bodies->enabled(), ar);
    EXPECT_EQ(capture->interactable(), m != Method::Disable);
    EXPECT_FALSE(Skin(controlled)->enabled());  // nothing captured yet
  };
  expectMode(Method::Disable);
  landmarks->setIsOn(true);
  expectMode(Method::Landmarks);
  // The mode follows the toggle that is switched on. Switching one off leaves the last mode
  // running until another toggle takes over.
  landmarks->setIsOn(false);  // switching one off calls nothing
  expectMode(Method::Landmarks);
  arBody->setIsOn(true);
  expectMode(Method::ARBody);
  // The AR toggle is still on at this point; the newly switched one decides.
  disable->setIsOn(true);
  expectMode(Method::Disable);
}

TEST_F(ExternalMotion, MotionFileDrivesTheCharactersBones) {
  posetest::WriteFile(fs::path(folder) / "bend.bvh", kMotion);
  // Cut off inside the root joint, with two offset numbers instead of three, so that parsing
  // fails.
  posetest::WriteFile(fs::path(folder) / "broken.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0\n");
  ExternalMoationManager* panel = MakePanel(bodytest::PersonWorld());
  ShowCharacter();
  ASSERT_EQ(panel->bvhFilePaths.size(), 2u);
  // The file order is not fixed, so the option is worked out: 1 if the good file is first in the
  // list, otherwise 2. The broken file then has the other number.
  const int bend = fs::path(panel->bvhFilePaths[0]).filename() == "bend.bvh" ? 1 : 2;
  panel->OnSelected(bend);
  ASSERT_TRUE(hub->IsExternalAnimationMode());
  ASSERT_TRUE(panel->bvhContext && panel->bvhContext->Root());
  GameObject* motionRoot = panel->bvhContext->Root();
  // The imported skeleton only supplies the motion; its own renderer must stay hidden.
  EXPECT_FALSE(motionRoot->GetComponent<SkinnedMeshRenderer>()->enabled());
  EXPECT_LT(Quaternion::Angle(motionRoot->transform()->rotation(), Quaternion::AngleAxis(180, Vector3::up)), 0.01f);

  // The file's two frames are one second apart and the spine goes from 0 to 20 degrees, so half
  // way it stands near 10.
  PlayerLoop::Step(30);  // half a second: the spine is bent by about 10 degrees
  Transform* source = motionRoot->transform()->Find("BVH Facing/Hips/Spine");
  ASSERT_TRUE(source);
  // The angle from identity is the bend itself, because the spine has no rotation in the file's
  // first frame.
  const float sourceBend = Quaternion::Angle(Quaternion::identity, source->localRotation());
  EXPECT_GT(sourceBend, 5.0f);
  const float characterBend =
      Quaternion::Angle(Quaternion::identity, model.Get(HumanBodyBones::Spine)->localRotation());
  EXPECT_NEAR(characterBend, sourceBend, 1.5f);
  // Same direction of bending: forward about the right axis.
  const Vector3 a = source->localRotation() * Vector3::up,
                b = model.Get(HumanBodyBones::Spine)->localRotation() * Vector3::up;
  // The angles above have no sign, so equal bends in opposite directions would pass them. Ten
  // degrees forward against ten back puts the two up vectors 20 degrees apart, a dot product of
  // about 0.94, which fails here.
  EXPECT_GT(Vector3::Dot(a, b), 0.99f);

  // A broken file is logged and changes nothing.
  LogCapture log;
  panel->OnSelected(bend == 1 ? 2 : 1);
  EXPECT_EQ(log.Count(LogLevel::Error, "Exeption: "), 1u);
  EXPECT_TRUE(hub->IsExternalAnimationMode());
  // The same root object must survive, which shows that the earlier motion is not torn down before
  // the new file has been read.
  EXPECT_EQ(panel->bvhContext->Root(), motionRoot);
  PlayerLoop::Step(5);
  EXPECT_TRUE(motionRoot->GetComponent<BvhMotionPlayer>());

  // Option 0 is None and ends external animation.
  panel->OnSelected(0);
  EXPECT_FALSE(hub->IsExternalAnimationMode());
  panel->OnSelected(9);  // past the list: nothing
  EXPECT_FALSE(hub->IsExternalAnimationMode());
}

TEST_F(ExternalMotion, LandmarkCaptureLandsAtTheAnchorAndShowsOnTheCharacter) {
  ExternalMoationManager* panel = MakePanel(bodytest::PersonWorld());
  ShowCharacter();
  UntilTrackerSetUp();
  landmarks->setIsOn(true);
  // The landmark proxy as the markers left it.
  landmarkProxy.root->transform()->SetLocalPositionAndRotation({0.3f, 1.1f, 2.5f},
                                                               Quaternion::AngleAxis(160, Vector3::up));
  landmarkProxy.Get(HumanBodyBones::LeftUpperArm)->setLocalRotation(Quaternion::AngleAxis(-50, Vector3::forward));
  landmarkProxy.Get(HumanBodyBones::RightLowerLeg)->setLocalRotation(Quaternion::AngleAxis(40, Vector3::right));
  // Turned about the up axis only, so the expected height and heading can be read straight from
  // these numbers.
  anchor->transform()->SetPositionAndRotation({1.0f, 0.4f, 3.0f}, Quaternion::AngleAxis(30, Vector3::up));

  panel->CapturePose();
  // Exact equality: the proxies are copies of one humanoid, so joint rotations carry over without
  // retargeting.
  EXPECT_EQ(controlled.Get(HumanBodyBones::LeftUpperArm)->localRotation(),
            landmarkProxy.Get(HumanBodyBones::LeftUpperArm)->localRotation());
  EXPECT_EQ(controlled.Get(HumanBodyBones::RightLowerLeg)->localRotation(),
            landmarkProxy.Get(HumanBodyBones::RightLowerLeg)->localRotation());
  EXPECT_EQ(panel->xrHumanBodyPosition, Vector3(0.3f, 1.1f, 2.5f));
  // Upright anchor: the proxy's root ends at the captured pose, its parent at the anchor's height, turned as it.
  EXPECT_LT(Vector3::Distance(controlled.root->transform()->position(), {0.3f, 1.1f, 2.5f}), 1e-4f);
  EXPECT_LT(Quaternion::Angle(controlled.root->transform()->rotation(), Quaternion::AngleAxis(160, Vector3::up)),
            0.05f);
  // The parent takes x and z from the captured body and its height from the anchor: (0.3, 0.4,
  // 2.5). The root then sits 0.7 above it and is turned by 160 - 30 = 130 degrees relative to it.
  EXPECT_LT(Vector3::Distance(robotParent->transform()->position(), {0.3f, 0.4f, 2.5f}), 1e-4f);
  EXPECT_LT(Quaternion::Angle(robotParent->transform()->rotation(), Quaternion::AngleAxis(30, Vector3::up)), 0.05f);
  EXPECT_TRUE(show->interactable());
  EXPECT_TRUE(Skin(controlled)->enabled());

  panel->ShowPose();
  EXPECT_TRUE(hub->IsExternalAnimationMode());
  // The character follows the controlled proxy, not the landmark proxy, so later tracker movement
  // does not alter the shown pose.
  EXPECT_EQ(hub->sourceTransferParams().sourceTransfer.get(), controlled.root->GetComponent<HumanPoseTransfer>());
  EXPECT_TRUE(stop->interactable());
  PlayerLoop::Step(2);
  // The character takes the captured arm.
  EXPECT_LT(Quaternion::Angle(model.Get(HumanBodyBones::LeftUpperArm)->localRotation(),
                              controlled.Get(HumanBodyBones::LeftUpperArm)->localRotation()),
            2.0f);
  panel->StopPose();
  EXPECT_FALSE(hub->IsExternalAnimationMode());
  EXPECT_FALSE(stop->interactable());
}

TEST_F(ExternalMotion, CaptureWithoutAModeOrABodyDoesNothing) {
  ExternalMoationManager* panel = MakePanel(bodytest::PersonWorld());
  LogCapture log;
  panel->CapturePose();
  // With no toggle switched on there is no method to capture with, and the panel logs this once.
  EXPECT_EQ(log.Count(LogLevel::Error, "invalid capture method toggle"), 1u);
  arBody->setIsOn(true);
  // A missing body is not an error: nothing is stored, the show button stays locked, and the count
  // below is still the one from the first attempt.
  panel->CapturePose();  // no body tracked
  EXPECT_FALSE(show->interactable());
  EXPECT_FALSE(panel->xrHumanBodyJoints);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// The AR platform's body onto a controlled proxy whose bones carry the platform's joint names.
TEST_F(ExternalMotion, ARBodyCaptureCopiesTheTrackedJoints) {
  std::vector<Transform*> bones(91);
  // Builds a proxy with the platform's joint names and hierarchy. A joint's parent is looked up
  // among the bones already made, so parents need lower indices. The second call overwrites the
  // shared list, which is why the root bone is handed over before returning.
  auto skeleton = [&](const char* name, Transform* parent) {
    GameObject* root = GameObject::Create(name, parent);
    for (int i = 0; i < 91; ++i) {
      const int p = engine::HumanJointParent(i);
      bones[static_cast<size_t>(i)] =
          GameObject::Create(engine::HumanJointName(i), p < 0 ? root->transform() : bones[static_cast<size_t>(p)])
              ->transform();
    }
    root->AddComponentWith<BoneController>([&](BoneController& b) { b.skeletonRoot = bones[0]; });
    return root;
  };
  ExternalMoationManager* panel = nullptr;
  {
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(bodytest::PersonWorld(R"("bodyTracking3D": true)")));
    ARPlatform::Start(device);
    GameObject* tmpl = skeleton("SkeletonTemplate", nullptr);
    // The template exists only to be handed to the tracker, so it is kept inactive.
    tmpl->SetActive(false);
    robotParent = GameObject::Create("ControlledRobotParent");
    GameObject* robot = skeleton("ControlledRobot", robotParent->transform());
    arBody = Control<Toggle>("ARBody");
    arBody->SetIsOnWithoutNotify(false);
    capture = Control<Button>("Capture");
    show = Control<Button>("Show");
    bodies = Control<ARHumanBodyManager>("Bodies");
    bodyTracker = GameObject::Create("HumanBodyTracker")->AddComponentWith<HumanBodyTracker>([&](HumanBodyTracker& t) {
      t.setHumanBodyManager(bodies);
      t.setSkeletonTemplate(tmpl);
    });
    // Only the references needed for AR capture are filled in; the landmark controls, the dropdown
    // and the limitation stay unset, so the panel has to work without them.
    panel = GameObject::Create("ExternalMoationManager")
                ->AddComponentWith<ExternalMoationManager>([&](ExternalMoationManager& m) {
                  m.characterManager = hub;
                  m.arHumanBodyManager = bodies;
                  m.captureMethodToggleARBody = arBody;
                  m.captureButton = capture;
                  m.showPoseButton = show;
                  m.humanBodyTracker = bodyTracker;
                  m.controlledRobot = robot;
                  m.motionSearchDirectory = folder;
                });
  }
  arBody->setIsOn(true);
  // Gives the tracker a few steps to find the simulated body; without one, GetFirstBoneController
  // would have nothing to return and the next check would stop the test.
  PlayerLoop::Step(3);
  BoneController* tracked = bodyTracker->GetFirstBoneController();
  ASSERT_TRUE(tracked);
  panel->CapturePose();
  ASSERT_TRUE(panel->xrHumanBodyJoints);
  EXPECT_EQ(panel->xrHumanBodyPosition, tracked->LastPosition());
  BoneController* own = panel->controlledRobotBoneController.get();
  ASSERT_TRUE(own);
  // Samples a few joints by index. The captured joints and the proxy's bone mapping share that
  // index, so each rotation must match exactly.
  for (int i : {20, 21, 22, 51}) {
    EXPECT_EQ(own->boneMapping[static_cast<size_t>(i)]->localRotation(),
              (*panel->xrHumanBodyJoints)[static_cast<size_t>(i)].localPose.rotation)
        << i;
  }
  EXPECT_TRUE(show->interactable());
}

}  // namespace
