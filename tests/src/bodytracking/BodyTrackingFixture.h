#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/PersonMotion.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/ik/BipedReferences.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/platform/Screen.h"
#include "engine/pose/Calculator.h"
#include "engine/pose/TextureTransfer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/tasks/ThreadPool.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/bodytracking/PoseTracking/HumanBodyTrackerLandmarks.h"
#include "src/bodytracking/PoseTracking/JointPositioner.h"
#include "src/bodytracking/PoseTracking/PoseSetter.h"
#include "tests/engine/anim/AnimFixture.h"
#include "tests/engine/pose/PoseFixture.h"

using namespace quillora;

namespace bodytest {

using namespace engine;

// A person 2.5 m ahead of the camera, facing it, left arm raised sideways. Landscape, so the camera picture and
// the screen share their axes.
inline std::string PersonWorld(const std::string& features = "", const std::string& orientation = "LandscapeLeft") {
  return R"({
    "surfaces": [{"name": "floor", "size": [6, 8], "position": [0, 0, 2], "colour": "#806040"},
                 {"name": "wall", "size": [6, 3], "position": [0, 1.5, 5], "rotation": [-90, 0, 0], "colour": "#d0d0c0"}],
    "person": {"height": 1.7, "position": [0, 0, 2.5], "rotation": [0, 180, 0], "pose": {"LeftArm": [0, 0, -90]}},
    "device": {"screen": {"width": 640, "height": 480}, "orientation": [{"time": 0, "orientation": ")" +
         orientation + R"("}],
               "camera": {"imageSize": [320, 240], "horizontalFov": 70}, "features": {)" +
         features + R"(}},
    "camera": {"waypoints": [{"time": 0, "position": [0.2, 1.0, 0], "rotation": [0, 10, 0]}]}
  })";
}

// Landmark lists a test hands the tracker in place of the model, and what the tracker sent.
struct ScriptedPose {
  std::vector<engine::pose::LandmarkList> lists;  // given in turn; none left: no packet
  std::vector<int> rotations;
  int frames = 0;
};

class ScriptedPoseCalculator : public engine::pose::Calculator {
 public:
  explicit ScriptedPoseCalculator(std::shared_ptr<ScriptedPose> s) : script(std::move(s)) {}
  engine::pose::Status Open(const engine::pose::CalculatorOpenContext&) override { return {}; }
  engine::pose::Status Process(engine::pose::Timestamp, const std::map<std::string, engine::pose::Packet>& in,
                               std::map<std::string, engine::pose::Packet>& out) override {
    if (auto it = in.find("IMAGE"); it != in.end()) ++script->frames;
    if (auto it = in.find("ROTATION"); it != in.end()) script->rotations.push_back(*it->second.Get<int>());
    if (script->lists.empty()) return {};
    out["WORLD_LANDMARKS"] = engine::pose::Packet::Make(script->lists.front());
    out["LANDMARKS"] = engine::pose::Packet::Make(engine::pose::NormalizedLandmarkList{});
    script->lists.erase(script->lists.begin());
    return {};
  }
  std::shared_ptr<ScriptedPose> script;
};

// The pose graph config with the scripted node in place of the model.
inline std::string ScriptedConfig() {
  std::string c = posetest::kPoseGraphConfig;
  c.replace(c.find("\"PoseLandmarker\""), 16, "\"ScriptedPose\"");
  return c;
}

// Lets the workers end what they run: a tracker's model copies, into the one cache folder every tracker of this
// process uses. Before each set-up frame, so a set-up takes the same frames however busy the machine is; at the end
// of a test, so no copy lands in the next test's set-up.
inline void EndModelCopies() { EXPECT_TRUE(engine::ThreadPool::WaitIdle(std::chrono::seconds(60))); }

// The AR scene of the landmark tracker: session, camera image, main camera on the device pose, the joint
// markers under a positioner at the origin driving a small proxy humanoid's IK, and the tracker.
class TrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    pose::SetAsyncGPUReadbackSupported(true);
    pose::RegisterCalculator("ScriptedPose", [s = script] { return std::make_unique<ScriptedPoseCalculator>(s); });
    pose::SimulatedPoseLandmarker::Register();
  }
  void TearDown() override {
    EndModelCopies();
    pose::UnregisterCalculator("ScriptedPose");
    pose::SetAsyncGPUReadbackSupported(true);
    ARPlatform::Stop();
    PlayerLoop::Reset();
  }

  void StartWorld(const std::string& world = PersonWorld()) { StartWorld(sim::ParseWorld(world)); }
  void StartWorld(sim::World world) {
    device = std::make_shared<sim::ARSimulator>(std::move(world));
    ARPlatform::Start(device);
    GameObject* ar = GameObject::Create("AR Session");
    ar->AddComponent<ARSession>();
    ar->AddComponent<ARCameraManager>();
    container = ar->AddComponent<ARCameraImageContainer>();
    GameObject* cam = GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->AddComponent<ARPoseDriver>();
    camera = cam->transform();
  }

  void MakeMarkers() {
    proxy = animtest::MakeHumanoid("LandmarkProxy");
    proxy.root->transform()->setPosition({0.2f, 0.0f, 2.0f});
    proxy.root->transform()->setRotation(Quaternion::AngleAxis(190.0f, Vector3::up));
    ik = proxy.root->AddComponentWith<FullBodyBipedIK>([&](FullBodyBipedIK& k) {
      BipedReferences refs =
          BipedReferences::FromHumanBones(proxy.root->transform(), [this](HumanBodyBones b) { return proxy.Get(b); });
      EXPECT_TRUE(refs.isFilled());
      k.SetReferences(refs, nullptr);
    });
    jointTemplate = GameObject::Create("JointTemplate");
    jointTemplate->transform()->setLocalPosition(templateOffset);
    jointTemplate->AddComponent<MeshRenderer>();
    jointTemplate->AddComponent<PoseSetter>();
    markerRoot = GameObject::Create("JointPositioner");
    positioner = markerRoot->AddComponentWith<JointPositioner>([&](JointPositioner& j) {
      j.jointTemplate = jointTemplate;
      j.fullBodyBipedIK = ik;
    });
  }

  HumanBodyTrackerLandmarks* MakeTracker(const std::string& config = posetest::kPoseGraphConfig,
                                         bool validModels = true) {
    models = posetest::MakeModelFolder(validModels ? "tracker-models" : "tracker-bad-models", validModels);
    return GameObject::Create("PoseTracking")
        ->AddComponentWith<HumanBodyTrackerLandmarks>([&](HumanBodyTrackerLandmarks& t) {
          t._configAsset = config;
          t.modelSourceDirectory = models;
          t.modelRoot = markerRoot;
          t.arCameraImageContainer = container;
        });
  }

  // Frames until the tracker's set-up has ended, the same count on any machine (the world's person moves on every
  // frame, so later checks depend on it).
  static bool UntilSetUp(HumanBodyTrackerLandmarks* t, int maxFrames = 200) {
    for (int i = 0; i < maxFrames && !t->setupFinished; ++i) {
      EndModelCopies();
      PlayerLoop::Step(1);
    }
    return t->setupFinished;
  }

  PoseSetter* Marker(BodyLandmark l) const { return positioner->poseSetters[static_cast<size_t>(l)].get(); }

  // A joint of the world's person in the camera frame (+Y up), relative to the midpoint of its hips.
  glm::vec3 FromHips(const char* joint) const {
    sim::WorldPose root;
    auto joints = sim::PersonJoints(*device->world().person, static_cast<float>(device->timestamp()), &root);
    auto sensor = [&](const char* name) {
      glm::vec3 w =
          root.position + root.rotation * joints[static_cast<size_t>(engine::HumanJointIndex(name))].bodyPosition;
      return glm::inverse(device->camera().sensorRotation()) * (w - device->camera().viewer().position);
    };
    return sensor(joint) - 0.5f * (sensor("LeftUpLeg") + sensor("RightUpLeg"));
  }
  // Where the tracker puts a landmark at `p` (camera frame): 2 m ahead, on top of the marker's template offset.
  Vector3 Placed(glm::vec3 p) const { return camera->TransformPoint(Vector3(p.x, p.y, p.z + 2.0f)) + templateOffset; }

  std::shared_ptr<ScriptedPose> script = std::make_shared<ScriptedPose>();
  std::shared_ptr<sim::ARSimulator> device;
  ARCameraImageContainer* container = nullptr;
  Transform* camera = nullptr;
  animtest::Humanoid proxy;
  FullBodyBipedIK* ik = nullptr;
  GameObject* jointTemplate = nullptr;
  GameObject* markerRoot = nullptr;
  JointPositioner* positioner = nullptr;
  std::string models;
  Vector3 templateOffset{0.0f, 0.01f, 0.0f};
};

inline pose::Landmark L(float x, float y, float z, float visibility) { return {x, y, z, visibility, 1.0f}; }

}  // namespace bodytest
