#include "app/MotionSceneBuilder.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "app/UiBuild.h"
#include "engine/anim/Avatar.h"
#include "engine/anim/HumanPoseTransfer.h"
#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/ar/sim/WorldMeshes.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ik/BipedReferences.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/platform/Paths.h"
#include "engine/platform/ShippedFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/bodytracking/ExternalMoationManager.h"
#include "src/bodytracking/MotionScript.h"
#include "src/bodytracking/MotionTransfer/BoneController.h"
#include "src/bodytracking/MotionTransfer/HumanBodyTracker.h"
#include "src/bodytracking/PoseTracking/HumanBodyTrackerLandmarks.h"
#include "src/bodytracking/PoseTracking/JointPositioner.h"
#include "src/bodytracking/PoseTracking/LandmarkProxyFollower.h"
#include "src/bodytracking/PoseTracking/PoseSetter.h"
#include "src/character/hub/CharacterManager.h"
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"
#include "src/menu/UIRectChanger.h"

namespace quillora {
namespace {

using engine::Color;
using engine::GameObject;
using engine::HumanBodyBones;
using engine::Quaternion;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using ui_build::Child;
using ui_build::Fill;
using ui_build::kControlColour;
using ui_build::kInk;
using ui_build::Label;
using ui_build::MakeButton;
using ui_build::Place;
namespace fs = std::filesystem;

constexpr int kJointCount = engine::kHumanJointCount;
const Color kPanelColour{0.05f, 0.06f, 0.09f, 0.8f};

Vector3 Rest(int joint) {
  const glm::vec3 p = engine::HumanJointRestPosition(joint);
  return {p.x, p.y, p.z};
}

// ---- the proxy humanoid ("robot"): the AR platform's 91-joint skeleton, so its bones take tracked joints by
// name, with a humanoid avatar over the main joints and a body of boxes skinned rigidly to them.

struct Robot {
  GameObject* root = nullptr;
  std::array<Transform*, kJointCount> joints{};
  std::map<HumanBodyBones, std::string> humanBones;
  std::shared_ptr<engine::Avatar> avatar;
  Transform* Bone(HumanBodyBones b) const {
    auto it = humanBones.find(b);
    if (it == humanBones.end()) return nullptr;
    for (Transform* t : joints)
      if (t && t->name() == it->second) return t;
    return nullptr;
  }
};

const std::map<HumanBodyBones, std::string>& RobotHumanBones() {
  using B = HumanBodyBones;
  static const std::map<B, std::string> bones = {
      {B::Hips, "Hips"},
      {B::Spine, "Spine1"},
      {B::Chest, "Spine4"},
      {B::UpperChest, "Spine7"},
      {B::Neck, "Neck1"},
      {B::Head, "Head"},
      {B::LeftShoulder, "LeftShoulder1"},
      {B::LeftUpperArm, "LeftArm"},
      {B::LeftLowerArm, "LeftForearm"},
      {B::LeftHand, "LeftHand"},
      {B::RightShoulder, "RightShoulder1"},
      {B::RightUpperArm, "RightArm"},
      {B::RightLowerArm, "RightForearm"},
      {B::RightHand, "RightHand"},
      {B::LeftUpperLeg, "LeftUpLeg"},
      {B::LeftLowerLeg, "LeftLeg"},
      {B::LeftFoot, "LeftFoot"},
      {B::LeftToes, "LeftToes"},
      {B::RightUpperLeg, "RightUpLeg"},
      {B::RightLowerLeg, "RightLeg"},
      {B::RightFoot, "RightFoot"},
      {B::RightToes, "RightToes"},
  };
  return bones;
}

struct MeshParts {
  std::vector<Vector3> vertices, normals;
  std::vector<engine::BoneWeight> weights;
  std::vector<int> triangles;

  // A box from `a` to `b` (rest positions), `width` across and `depth` front to back, moved by `bone`.
  void Segment(Vector3 a, Vector3 b, float width, float depth, int bone) {
    Vector3 axis = b - a;
    const float length = axis.magnitude();
    if (length < 1e-4f) return;
    axis = axis / length;
    Vector3 across = Vector3::Cross(Vector3::forward, axis);
    if (across.sqrMagnitude() < 1e-6f) across = Vector3::Cross(Vector3::up, axis);
    across = across.normalized();
    const Vector3 front = Vector3::Cross(axis, across).normalized();
    Box((a + b) * 0.5f, axis * (length * 0.5f), across * (width * 0.5f), front * (depth * 0.5f), bone);
  }

  // A box around `centre` with half-extents along three perpendicular vectors.
  void Box(Vector3 centre, Vector3 u, Vector3 v, Vector3 w, int bone) {
    const Vector3 axes[3] = {u, v, w};
    for (int a = 0; a < 3; ++a)
      for (float sign : {1.0f, -1.0f}) {
        const Vector3 n = axes[a] * sign;
        const Vector3 s = axes[(a + 1) % 3], t = axes[(a + 2) % 3];
        const int first = static_cast<int>(vertices.size());
        for (auto [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
          vertices.push_back(centre + n + s * x + t * y);
          normals.push_back(n.normalized());
          engine::BoneWeight bw;
          bw.weight0 = 1;
          bw.boneIndex0 = bone;
          weights.push_back(bw);
        }
        // Wound so the face looks along its normal whichever way s × t points.
        const bool flip = Vector3::Dot(Vector3::Cross(s, t), n) < 0;
        if (flip)
          triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        else
          triangles.insert(triangles.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
      }
  }
};

int JointIndex(const char* name) { return engine::HumanJointIndex(name); }

std::shared_ptr<engine::Mesh> RobotMesh() {
  MeshParts m;
  auto segment = [&](const char* from, const char* to, float width, float depth) {
    const int a = JointIndex(from), b = JointIndex(to);
    m.Segment(Rest(a), Rest(b), width, depth, a);
  };
  for (const char* side : {"Left", "Right"}) {
    const std::string s = side;
    segment((s + "UpLeg").c_str(), (s + "Leg").c_str(), 0.12f, 0.12f);
    segment((s + "Leg").c_str(), (s + "Foot").c_str(), 0.10f, 0.10f);
    segment((s + "Foot").c_str(), (s + "ToesEnd").c_str(), 0.09f, 0.05f);
    segment((s + "Shoulder1").c_str(), (s + "Arm").c_str(), 0.08f, 0.08f);
    segment((s + "Arm").c_str(), (s + "Forearm").c_str(), 0.08f, 0.08f);
    segment((s + "Forearm").c_str(), (s + "Hand").c_str(), 0.07f, 0.07f);
    segment((s + "Hand").c_str(), (s + "HandMid3").c_str(), 0.07f, 0.03f);
  }
  segment("Hips", "Spine1", 0.30f, 0.18f);
  segment("Spine1", "Spine4", 0.28f, 0.17f);
  segment("Spine4", "Spine7", 0.34f, 0.19f);
  segment("Neck1", "Head", 0.07f, 0.07f);
  const int head = JointIndex("Head");
  m.Box(Rest(head) + Vector3(0, 0.1f, 0.01f), Vector3(0.09f, 0, 0), Vector3(0, 0.11f, 0), Vector3(0, 0, 0.1f), head);

  auto mesh = engine::Mesh::Create("ProxyHumanoid");
  mesh->SetVertices(std::move(m.vertices));
  mesh->SetNormals(std::move(m.normals));
  mesh->SetBoneWeights(std::move(m.weights));
  mesh->SetTriangles(std::move(m.triangles));
  return mesh;
}

// Built at the world origin (the bind poses are read there), then put under `parent`.
Robot MakeRobot(const char* name, Transform* parent, Color colour) {
  Robot r;
  r.root = GameObject::Create(name);
  for (int i = 0; i < kJointCount; ++i) {
    const int p = engine::HumanJointParent(i);
    Transform* up = p < 0 ? r.root->transform() : r.joints[static_cast<size_t>(p)];
    GameObject* bone = GameObject::Create(engine::HumanJointName(i), up);
    bone->transform()->setLocalPosition(p < 0 ? Rest(i) : Rest(i) - Rest(p));
    r.joints[static_cast<size_t>(i)] = bone->transform();
  }
  r.humanBones = RobotHumanBones();

  // Muscles are measured from a T-pose, as every humanoid's are: the arms are raised while the avatar reads the
  // rest pose, so the skeleton's own arms-down stance reads as arms down on the character too.
  for (const char* side : {"Left", "Right"}) {
    Transform* arm = r.joints[static_cast<size_t>(JointIndex((std::string(side) + "Arm").c_str()))];
    Transform* forearm = r.joints[static_cast<size_t>(JointIndex((std::string(side) + "Forearm").c_str()))];
    const Vector3 outward = std::string(side) == "Left" ? Vector3::left : Vector3::right;
    arm->setRotation(Quaternion::FromToRotation(forearm->position() - arm->position(), outward));
  }
  r.avatar = engine::AvatarBuilder::BuildHumanAvatar(r.root, r.humanBones);
  r.avatar->setName(name);
  for (Transform* t : r.joints) t->setLocalRotation(Quaternion::identity);

  auto material = engine::Material::Create(engine::Shader::Find("VRM/MToon"));
  material->SetColor("_Color", colour);
  material->SetColor("_ShadeColor", Color(colour.r * 0.6f, colour.g * 0.6f, colour.b * 0.6f, 1));
  GameObject* body = GameObject::Create("ProxyBody", r.root->transform());
  auto* skin = body->AddComponent<engine::SkinnedMeshRenderer>();
  std::vector<engine::Ref<Transform>> bones;
  std::vector<engine::Matrix4x4> bindposes;
  for (Transform* t : r.joints) {
    bones.emplace_back(t);
    bindposes.push_back(t->worldToLocalMatrix());
  }
  auto mesh = RobotMesh();
  mesh->SetBindposes(std::move(bindposes));
  skin->setSharedMesh(mesh);
  skin->setBones(std::move(bones));
  skin->setRootBone(r.joints[0]);
  skin->setSharedMaterial(material);
  // The IK moves the pelvis far from the root bone; culling by the rest bounds would drop it.
  skin->updateWhenOffscreen = true;

  if (parent) r.root->transform()->SetParent(parent, false);
  return r;
}

// Scripted capture only makes sense where the simulated world holds a person to capture.
bool WorldHasPerson() {
  auto* device = dynamic_cast<engine::sim::ARSimulator*>(engine::ARPlatform::device());
  return device && device->world().person;
}

// ---- the panel's controls

// A row of the panel's column: its height, never stretched (a row of buttons would take all the space left).
void PreferHeight(GameObject* go, float height) {
  go->AddComponentWith<engine::LayoutElement>([height](engine::LayoutElement& e) {
    e.setPreferredHeight(height);
    e.setFlexibleHeight(0);
  });
}

engine::Toggle* MakeModeToggle(GameObject* parent, const char* name, const std::string& text,
                               const std::string& japanese, engine::ToggleGroup* group, bool on) {
  const ui_build::CheckRow row = ui_build::MakeCheckRow(parent, name, text, 48, 28, kControlColour, kInk);
  ui_build::Localize(row.label, text, japanese);
  PreferHeight(row.row, 80);
  return row.row->AddComponentWith<engine::Toggle>([&](engine::Toggle& t) {
    t.graphic = row.mark;
    t.SetIsOnWithoutNotify(on);
    t.setGroup(group);
  });
}

engine::Dropdown* MakeDropdown(GameObject* parent, const char* name) {
  GameObject* go = Child(parent, name);
  RectTransform::Ensure(go);
  go->AddComponent<engine::Image>()->setColor(kControlColour);
  PreferHeight(go, 80);
  GameObject* caption = Child(go, "Label");
  Place(caption, {0, 0}, {1, 1}, {0, 0.5f}, {20, 0}, {-40, 0});
  engine::Text* text = Label(caption, "None", 28, engine::TextAnchor::MiddleLeft, kInk);
  return go->AddComponentWith<engine::Dropdown>([&](engine::Dropdown& d) { d.captionText = text; });
}

// The motion the app ships goes into the data folder, so the motion list is never empty; a copy cut short or
// changed is put right (the changed one kept beside it).
void PlaceShippedMotion(const std::string& folder) {
  const fs::path from = fs::path(engine::Paths::assetsPath()) / "motions" / kShippedMotionFile;
  engine::ShippedFile::Place(from.string(), (fs::path(folder) / kShippedMotionFile).string());
}

GameObject* PanelFrame(engine::Canvas* canvas) {
  if (canvas) {
    if (Transform* frame = canvas->transform()->Find("SafeArea")) return frame->gameObject();
    return canvas->gameObject();
  }
  if (!GameObject::Find("EventSystem")) GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  GameObject* own = GameObject::Create("MotionCanvas");
  own->AddComponentWith<engine::Canvas>([](engine::Canvas& c) { c.sortingOrder = 10; });
  own->AddComponentWith<engine::CanvasScaler>([](engine::CanvasScaler& s) {
    s.uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {1080, 1920};
    s.matchWidthOrHeight = 0.5f;
  });
  return own;
}

// ---- the scene's parts, in the order they are made

// The AR platform's body tracking, on the session's object when there is one.
engine::ARHumanBodyManager* BuildBodyManager(GameObject* arSessionOrigin) {
  GameObject* origin = arSessionOrigin ? arSessionOrigin : GameObject::Create("AR Body Tracking");
  auto* bodies = origin->GetComponent<engine::ARHumanBodyManager>();
  return bodies ? bodies : origin->AddComponent<engine::ARHumanBodyManager>();
}

// Templates sit under an inactive holder: not drawn themselves, while their copies come out active.
struct Templates {
  GameObject* joint = nullptr;  // a landmark's marker
  Robot skeleton;               // a tracked body's skeleton
};

Templates BuildTemplates() {
  Templates t;
  GameObject* holder = GameObject::Create("MotionTemplates");
  holder->SetActive(false);
  t.joint = GameObject::Create("JointTemplate", holder->transform());
  t.joint->transform()->setLocalScale(Vector3(0.05f, 0.05f, 0.05f));
  t.joint->AddComponent<engine::MeshFilter>()->setSharedMesh(engine::sim::MakeUnitCubeMesh());
  auto markerMaterial = engine::Material::Create(engine::Shader::Find("Unlit/Color"));
  markerMaterial->SetColor("_Color", {1.0f, 0.35f, 0.55f, 1});
  auto* markerRenderer = t.joint->AddComponent<engine::MeshRenderer>();
  markerRenderer->setSharedMaterial(markerMaterial);
  markerRenderer->setEnabled(false);  // shown once its landmark is seen
  t.joint->AddComponent<PoseSetter>();

  t.skeleton = MakeRobot("TrackedBodySkeleton", holder->transform(), {0.55f, 0.85f, 0.6f, 1});
  t.skeleton.root->AddComponentWith<BoneController>([&](BoneController& b) { b.skeletonRoot = t.skeleton.joints[0]; });
  return t;
}

// The pose graph's configuration; empty (with a warning) when missing.
std::string ReadPoseGraph(const std::string& poseAssets) {
  std::ifstream in(fs::path(poseAssets) / "pose_landmark_graph.txt", std::ios::binary);
  std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (config.empty()) engine::Debug::LogWarning("The pose graph's configuration is missing in " + poseAssets);
  return config;
}

// Landmark tracking: markers at the world origin (so they land at the world positions the tracker gives) drive
// the landmark proxy's full-body IK. Returns the landmark proxy.
Robot BuildLandmarkTracking(const MotionSceneRefs& refs, GameObject* jointTemplate, MotionScene& scene) {
  Robot landmark = MakeRobot("LandmarkProxy", nullptr, {0.45f, 0.75f, 1.0f, 1});
  scene.landmarkProxy = landmark.root;
  auto* ik = landmark.root->AddComponentWith<engine::FullBodyBipedIK>([&](engine::FullBodyBipedIK& k) {
    engine::BipedReferences biped = engine::BipedReferences::FromHumanBones(
        landmark.root->transform(), [&landmark](HumanBodyBones b) { return landmark.Bone(b); }, false);
    k.SetReferences(biped, nullptr);
  });
  GameObject* markers = GameObject::Create("JointPositioner");
  scene.jointPositioner = markers->AddComponentWith<JointPositioner>([&](JointPositioner& j) {
    j.jointTemplate = jointTemplate;
    j.fullBodyBipedIK = ik;
  });
  landmark.root->AddComponentWith<LandmarkProxyFollower>([&](LandmarkProxyFollower& f) {
    f.jointPositioner = scene.jointPositioner;
    f.hipHeight = Rest(JointIndex("LeftUpLeg")).y;
  });
  const std::string poseAssets = (fs::path(engine::Paths::assetsPath()) / "pose").string();
  const std::string config = ReadPoseGraph(poseAssets);
  scene.landmarksTracker = GameObject::Create("PoseTracking")
                               ->AddComponentWith<HumanBodyTrackerLandmarks>([&](HumanBodyTrackerLandmarks& t) {
                                 t._configAsset = config;
                                 t.modelSourceDirectory = poseAssets;
                                 t.modelRoot = markers;
                                 t.arCameraImageContainer = refs.arCameraImageContainer;
                               });
  return landmark;
}

// AR body tracking: one skeleton per tracked body.
void BuildARBodyTracking(GameObject* skeletonTemplate, MotionScene& scene) {
  scene.humanBodyTracker =
      GameObject::Create("HumanBodyTracker")->AddComponentWith<HumanBodyTracker>([&](HumanBodyTracker& t) {
        t.setHumanBodyManager(scene.arHumanBodyManager);
        t.setSkeletonTemplate(skeletonTemplate);
      });
}

// The controlled proxy: holds the captured pose, placed at the character's anchor; the manager shows it.
Robot BuildControlledProxy(MotionScene& scene) {
  GameObject* controlledParent = GameObject::Create("ControlledProxyAnchor");
  Robot controlled = MakeRobot("ControlledProxy", controlledParent->transform(), {1.0f, 0.7f, 0.35f, 1});
  scene.controlledProxy = controlled.root;
  controlled.root->AddComponentWith<BoneController>([&](BoneController& b) { b.skeletonRoot = controlled.joints[0]; });
  controlled.root->AddComponentWith<engine::HumanPoseTransfer>(
      [&](engine::HumanPoseTransfer& p) { p.avatar = controlled.avatar; });
  controlled.root->SetActive(false);
  return controlled;
}

// A title row of the panel's column.
void MakeTitle(GameObject* panel, const char* name, const std::string& text, const std::string& japanese) {
  GameObject* title = Child(panel, name);
  RectTransform::Ensure(title);
  PreferHeight(title, 44);
  ui_build::Localize(Label(title, text, 28, engine::TextAnchor::MiddleLeft, Color::white), text, japanese);
}

// The panel's column: top left below its button; landscape, a column along the left edge down to the main
// menu's buttons.
GameObject* BuildPanelColumn(GameObject* frame) {
  GameObject* panel = Child(frame, "MotionPanel");
  // Portrait: below the motion and marker buttons. Landscape: beside them, clear of the menu's bottom row.
  RectTransform* panelRect = Place(panel, {0, 1}, {0, 1}, {0, 1}, {30, -410}, {620, 600});
  panel->AddComponent<engine::Image>()->setColor(kPanelColour);
  panel->AddComponentWith<UIRectChanger>([&](UIRectChanger& c) {
    c.orientationRectTransformParamsPair =
        OrientationRectTransformParamsPair(UIRectChanger::GetRectTransformParams(panelRect),
                                           RectTransformParams{{0, 1}, {0, 0}, {320, 200, 620, -230}, {0, 0}});
  });
  panel->AddComponentWith<engine::VerticalLayoutGroup>([](engine::VerticalLayoutGroup& g) {
    g.setPadding(engine::RectOffset(16, 16, 16, 16));
    g.setSpacing(10);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(false);
  });
  return panel;
}

// The capture mode: one of three toggles in a group.
void BuildCaptureModeRows(GameObject* panel, MotionScene& scene) {
  auto* group = panel->AddComponentWith<engine::ToggleGroup>([](engine::ToggleGroup& g) { g.allowSwitchOff = false; });
  MakeTitle(panel, "CaptureTitle", "Body capture", "ボディキャプチャ");
  scene.disableToggle = MakeModeToggle(panel, "CaptureDisableToggle", "Off", "オフ", group, true);
  scene.landmarksToggle = MakeModeToggle(panel, "CaptureLandmarksToggle", "Camera (pose landmarks)",
                                         "カメラ（ポーズランドマーク）", group, false);
  scene.arBodyToggle =
      MakeModeToggle(panel, "CaptureARBodyToggle", "AR body tracking", "ARボディトラッキング", group, false);
  // Off until their availability is known.
  scene.landmarksToggle->setInteractable(false);
  scene.arBodyToggle->setInteractable(false);
}

// Capture, show and stop, side by side.
void BuildPoseButtons(GameObject* panel, MotionScene& scene) {
  GameObject* buttons = Child(panel, "PoseButtons");
  RectTransform::Ensure(buttons);
  PreferHeight(buttons, 84);
  buttons->AddComponentWith<engine::HorizontalLayoutGroup>([](engine::HorizontalLayoutGroup& g) {
    g.setSpacing(10);
    g.setChildControlWidth(true);
    g.setChildControlHeight(true);
    g.setChildForceExpandWidth(true);
    g.setChildForceExpandHeight(true);
  });
  scene.captureButton = ui_build::MakeLocalizedButton(buttons, "CaptureButton", "Capture", "キャプチャ");
  scene.showButton = ui_build::MakeLocalizedButton(buttons, "ShowPoseButton", "Show", "表示");
  scene.stopButton = ui_build::MakeLocalizedButton(buttons, "StopPoseButton", "Stop", "停止");
}

// The motion panel with its open button; inactive until the button opens it.
GameObject* BuildMotionPanel(GameObject* frame, MotionScene& scene) {
  scene.openButton = ui_build::MakeLocalizedButton(frame, "MotionSettingsButton", "Motion", "モーション");
  // Top left, below the main menu's Menu button; the occlusion button holds the top right.
  Place(scene.openButton->gameObject(), {0, 1}, {0, 1}, {0, 1}, {30, -210}, {260, 90});
  GameObject* panel = BuildPanelColumn(frame);
  BuildCaptureModeRows(panel, scene);
  BuildPoseButtons(panel, scene);
  MakeTitle(panel, "MotionTitle", "Motion file", "モーションファイル");
  scene.motionSelecter = MakeDropdown(panel, "MotionSelecter");
  return panel;
}

// The manager: on an object that stays active, so it sets up at the first frame with the panel closed.
void BuildManager(const MotionSceneRefs& refs, GameObject* frame, const Robot& controlled, const Robot& landmark,
                  MotionScene& scene) {
  GameObject* logic = Child(frame, "MotionSettings");
  scene.manager = logic->AddComponentWith<ExternalMoationManager>([&](ExternalMoationManager& m) {
    m.motionSelecter = scene.motionSelecter;
    m.characterManager = refs.characterManager;
    m.arHumanBodyManager = scene.arHumanBodyManager;
    if (refs.toggleLimitation) m.toggleLimitation = engine::Ref<ICaptureModeToggleLimitation>(refs.toggleLimitation);
    m.captureDisableToggle = scene.disableToggle;
    m.captureMethodToggleLandmarks = scene.landmarksToggle;
    m.captureMethodToggleARBody = scene.arBodyToggle;
    m.captureButton = scene.captureButton;
    m.showPoseButton = scene.showButton;
    m.stopPoseButton = scene.stopButton;
    m.humanBodyTracker = scene.humanBodyTracker;
    m.landmarksBodyTracker = scene.landmarksTracker;
    m.jointPositioner = scene.jointPositioner;
    m.controlledRobot = controlled.root;
    m.controlledRobotLandmarksTrans = landmark.root->transform();
  });
  // AR body tracking is the capture that cannot run beside the depth-based occlusions, and its toggle's
  // availability is the interlock's default for the capture side.
  if (refs.toggleLimitation) refs.toggleLimitation->CaptureModeToggle = scene.arBodyToggle;
}

// The scene's bindings of the controls; one settings panel open at a time, as the occlusion panel takes the
// same corner of a narrow screen.
void BindControls(GameObject* frame, GameObject* panel, const MotionScene& scene) {
  const engine::Ref<ExternalMoationManager> manager(scene.manager);
  scene.motionSelecter->onValueChanged.Add([manager](int index) {
    if (manager) manager->OnSelected(index);
  });
  scene.captureButton->onClick.Add([manager] {
    if (manager) manager->CapturePose();
  });
  scene.showButton->onClick.Add([manager] {
    if (manager) manager->ShowPose();
  });
  scene.stopButton->onClick.Add([manager] {
    if (manager) manager->StopPose();
  });
  const engine::Ref<GameObject> panelRef(panel);
  Transform* occlusionPanel = frame->transform()->Find("OcclusionSettingsPanel");
  const engine::Ref<GameObject> occlusionRef(occlusionPanel ? occlusionPanel->gameObject() : nullptr);
  scene.openButton->onClick.Add([panelRef, occlusionRef] {
    GameObject* p = panelRef.get();
    if (!p) return;
    const bool open = !p->activeSelf();
    if (open && occlusionRef) occlusionRef->SetActive(false);
    p->SetActive(open);
  });
  if (Transform* occlusionButton = frame->transform()->Find("OcclusionSettingsButton"))
    if (auto* b = occlusionButton->gameObject()->GetComponent<engine::Button>())
      b->onClick.Add([panelRef] {
        if (panelRef) panelRef->SetActive(false);
      });
}

}  // namespace

MotionScene BuildMotionScene(const MotionSceneRefs& refs) {
  MotionScene scene;
  PlaceShippedMotion(refs.motionsFolder.empty() ? (fs::path(engine::Paths::persistentDataPath()) / "Motions").string()
                                                : refs.motionsFolder);
  scene.arHumanBodyManager = BuildBodyManager(refs.arSessionOrigin);
  const Templates templates = BuildTemplates();
  const Robot landmark = BuildLandmarkTracking(refs, templates.joint, scene);
  BuildARBodyTracking(templates.skeleton.root, scene);
  const Robot controlled = BuildControlledProxy(scene);

  GameObject* frame = PanelFrame(refs.panelsCanvas);
  GameObject* panel = BuildMotionPanel(frame, scene);
  BuildManager(refs, frame, controlled, landmark, scene);
  BindControls(frame, panel, scene);
  panel->SetActive(false);
  scene.panel = panel;

  GameObject::Create("MotionScript")->AddComponentWith<MotionScript>([&](MotionScript& s) {
    s.landmarksToggle = scene.landmarksToggle;
    s.disableToggle = scene.disableToggle;
    s.panel = panel;
    s.from = refs.scriptedLandmarksFrom;
    s.until = refs.scriptedLandmarksUntil;
    s.setEnabled(refs.scripted && WorldHasPerson());
  });
  return scene;
}

}  // namespace quillora
