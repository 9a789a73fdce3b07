#include "src/bodytracking/MotionTransfer/BvhImportContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace quillora {

using namespace engine;

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Metres per unit of the file: BVH carries no unit; legs longer than 3 units mean centimetres, as most files use.
float UnitScale(const BvhMotion& m) {
  float longest = 0.0f;
  for (size_t i = 0; i < m.joints.size(); ++i) {
    if (!m.joints[i].endSite) continue;
    float drop = 0.0f;
    for (int j = static_cast<int>(i); j > 0; j = m.joints[static_cast<size_t>(j)].parent)
      drop -= m.joints[static_cast<size_t>(j)].offset.y;
    longest = std::max(longest, drop);
  }
  return longest > 3.0f ? 0.01f : 1.0f;
}

}  // namespace

std::optional<HumanBodyBones> BvhImportContext::HumanBoneForJoint(const std::string& name) {
  using B = HumanBodyBones;
  static const std::map<std::string, B> table = {
      {"hips", B::Hips},
      {"pelvis", B::Hips},
      {"spine", B::Spine},
      {"chest", B::Chest},
      {"spine1", B::Chest},
      {"upperchest", B::UpperChest},
      {"spine2", B::UpperChest},
      {"neck", B::Neck},
      {"head", B::Head},
      {"leftshoulder", B::LeftShoulder},
      {"leftcollar", B::LeftShoulder},
      {"leftarm", B::LeftUpperArm},
      {"leftuparm", B::LeftUpperArm},
      {"leftforearm", B::LeftLowerArm},
      {"leftlowarm", B::LeftLowerArm},
      {"lefthand", B::LeftHand},
      {"leftupleg", B::LeftUpperLeg},
      {"lefthip", B::LeftUpperLeg},
      {"leftleg", B::LeftLowerLeg},
      {"leftlowleg", B::LeftLowerLeg},
      {"leftknee", B::LeftLowerLeg},
      {"leftfoot", B::LeftFoot},
      {"leftankle", B::LeftFoot},
      {"lefttoebase", B::LeftToes},
      {"lefttoe", B::LeftToes},
      {"rightshoulder", B::RightShoulder},
      {"rightcollar", B::RightShoulder},
      {"rightarm", B::RightUpperArm},
      {"rightuparm", B::RightUpperArm},
      {"rightforearm", B::RightLowerArm},
      {"rightlowarm", B::RightLowerArm},
      {"righthand", B::RightHand},
      {"rightupleg", B::RightUpperLeg},
      {"righthip", B::RightUpperLeg},
      {"rightleg", B::RightLowerLeg},
      {"rightlowleg", B::RightLowerLeg},
      {"rightknee", B::RightLowerLeg},
      {"rightfoot", B::RightFoot},
      {"rightankle", B::RightFoot},
      {"righttoebase", B::RightToes},
      {"righttoe", B::RightToes},
  };
  std::string key = Lower(name);
  // Rig prefixes such as "mixamorig:".
  if (size_t colon = key.rfind(':'); colon != std::string::npos) key = key.substr(colon + 1);
  auto it = table.find(key);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void BvhMotionPlayer::Sample() {
  if (!motion) return;
  const size_t n = std::min(joints.size(), motion->joints.size());
  for (size_t i = 0; i < n; ++i) {
    Transform* t = joints[i].get();
    if (!t || motion->joints[i].endSite) continue;
    const BvhLocalPose p = motion->Sample(static_cast<int>(i), time, loop);
    t->SetLocalPositionAndRotation(p.position * unitScale, p.rotation);
  }
}

void BvhMotionPlayer::Update() {
  time += Time::deltaTime();
  Sample();
}

void BvhImportContext::Parse(const std::string& path) {
  motion_ = std::make_shared<const BvhMotion>(LoadBvhFile(path));
}

GameObject* BvhImportContext::Load() {
  if (!motion_) return nullptr;
  if (root_) return root_.get();
  const BvhMotion& m = *motion_;
  const float scale = UnitScale(m);
  GameObject* root = GameObject::Create("BVH");
  std::vector<Ref<Transform>> joints;
  std::map<HumanBodyBones, std::string> bones;
  for (const BvhJoint& j : m.joints) {
    Transform* parent = j.parent >= 0 ? joints[static_cast<size_t>(j.parent)].get() : root->transform();
    GameObject* go = GameObject::Create(j.name, parent);
    go->transform()->SetLocalPositionAndRotation(j.offset * scale, Quaternion::identity);
    joints.emplace_back(go->transform());
    if (j.endSite) continue;
    if (auto bone = HumanBoneForJoint(j.name); bone && !bones.count(*bone)) bones[*bone] = j.name;
  }
  // The rest pose is the file's hierarchy with every joint unturned.
  avatar_ = AvatarBuilder::BuildHumanAvatar(root, bones);
  root->AddComponent<SkinnedMeshRenderer>()->setBones(joints);
  auto* player = root->AddComponent<BvhMotionPlayer>();
  player->motion = motion_;
  player->joints = std::move(joints);
  player->unitScale = scale;
  player->Sample();
  root_ = root;
  return root;
}

void BvhImportContext::Destroy() {
  if (GameObject* root = root_.get()) Object::Destroy(root);
  root_ = nullptr;
  avatar_.reset();
  motion_.reset();
}

}  // namespace quillora
