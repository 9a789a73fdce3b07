#include "src/bodytracking/MotionTransfer/BvhImportContext.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "engine/anim/HumanTrait.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace quillora {

using namespace engine;

namespace {

// The lambda takes unsigned char because tolower is undefined for negative values, which non-ASCII
// bytes can have as plain char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Metres per unit of the file: BVH carries no unit; legs longer than 3 units mean centimetres, as most files use.
std::string PathOf(const Transform* root, const Transform* t) {
  std::string out;
  for (const Transform* p = t; p && p != root; p = p->parent())
    out = p->gameObject()->name() + (out.empty() ? "" : "/") + out;
  return out;
}

// Metres per unit of the file: BVH carries no unit; legs longer than 3 units mean centimetres, as most files use.
float UnitScale(const BvhMotion& m) {
  float longest = 0.0f;
  for (size_t i = 0; i < m.joints.size(); ++i) {
    if (!m.joints[i].endSite) continue;
    float drop = 0.0f;
    // Walks from an end site up to joint 0 but leaves that joint's offset out, as it places the
    // skeleton and is no limb length. Downward offsets have negative y, so subtracting makes the
    // drop positive.
    for (int j = static_cast<int>(i); j > 0; j = m.joints[static_cast<size_t>(j)].parent)
      drop -= m.joints[static_cast<size_t>(j)].offset.y;
    longest = std::max(longest, drop);
  }
  // Offsets of -45, -42 and -5 give a drop of 92 and the scale 0.01; the same leg in metres gives
  // 0.92 and 1. Without end sites longest stays 0, which also gives 1.
  return longest > 3.0f ? 0.01f : 1.0f;
}

}  // namespace

namespace {

// A joint name reduced to letters and digits, lower case, its side spelled out in front: "mixamorig:LeftArm",
// "L_UpperArm", "UpperArm_L", "Bip01 L UpperArm" and "J_Bip_L_UpperArm" all read "leftupperarm".
std::string Canonical(const std::string& name) {
  std::string key = Lower(name);
  if (size_t colon = key.rfind(':'); colon != std::string::npos) key = key.substr(colon + 1);
  for (const char* prefix : {"mixamorig", "bip01", "bip001", "j_bip_", "def-", "def_"})
    if (key.rfind(prefix, 0) == 0) key = key.substr(std::string(prefix).size());
  // Words split at separators; a lone "l"/"r" word (or a ".l" tail) is the side.
  std::vector<std::string> words;
  std::string cur;
  for (char c : key) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      cur += c;
    } else if (!cur.empty()) {
      words.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) words.push_back(cur);
  std::string side, rest;
  for (const std::string& w : words) {
    if (w == "l" || w == "left") {
      side = "left";
    } else if (w == "r" || w == "right") {
      side = "right";
    } else if (w == "c") {
    } else {
      rest += w;
    }
  }
  if (side.empty()) {
    for (const char* s : {"left", "right"})
      if (rest.rfind(s, 0) == 0) {
        side = s;
        rest = rest.substr(std::string(s).size());
      }
  }
  return side + rest;
}

}  // namespace

std::optional<HumanBodyBones> BvhImportContext::HumanBoneForJoint(const std::string& name) {
  using B = HumanBodyBones;
  static const std::map<std::string, B> centre = {
      {"hips", B::Hips},
      {"hip", B::Hips},
      {"pelvis", B::Hips},
      {"spine", B::Spine},
      {"spine0", B::Spine},
      {"abdomen", B::Spine},
      {"spinelower", B::Spine},
      {"chest", B::Chest},
      {"spine1", B::Chest},
      {"chest1", B::Chest},
      {"spinemiddle", B::Chest},
      {"upperchest", B::UpperChest},
      {"spine2", B::UpperChest},
      {"chest2", B::UpperChest},
      {"spineupper", B::UpperChest},
      {"spine01", B::Spine},
      {"spine02", B::Chest},
      {"spine03", B::UpperChest},
      {"neck01", B::Neck},
      {"neck", B::Neck},
      {"neck1", B::Neck},
      {"head", B::Head},
  };
  struct Side {
    const char* word;
    B left, right;
  };
  static const Side sided[] = {
      {"shoulder", B::LeftShoulder, B::RightShoulder},
      {"collar", B::LeftShoulder, B::RightShoulder},
      {"clavicle", B::LeftShoulder, B::RightShoulder},
      {"arm", B::LeftUpperArm, B::RightUpperArm},
      {"uparm", B::LeftUpperArm, B::RightUpperArm},
      {"upperarm", B::LeftUpperArm, B::RightUpperArm},
      {"humerus", B::LeftUpperArm, B::RightUpperArm},
      {"forearm", B::LeftLowerArm, B::RightLowerArm},
      {"lowarm", B::LeftLowerArm, B::RightLowerArm},
      {"lowerarm", B::LeftLowerArm, B::RightLowerArm},
      {"elbow", B::LeftLowerArm, B::RightLowerArm},
      {"hand", B::LeftHand, B::RightHand},
      {"wrist", B::LeftHand, B::RightHand},
      {"upleg", B::LeftUpperLeg, B::RightUpperLeg},
      {"upperleg", B::LeftUpperLeg, B::RightUpperLeg},
      {"thigh", B::LeftUpperLeg, B::RightUpperLeg},
      {"hip", B::LeftUpperLeg, B::RightUpperLeg},
      {"femur", B::LeftUpperLeg, B::RightUpperLeg},
      {"leg", B::LeftLowerLeg, B::RightLowerLeg},
      {"lowleg", B::LeftLowerLeg, B::RightLowerLeg},
      {"lowerleg", B::LeftLowerLeg, B::RightLowerLeg},
      {"knee", B::LeftLowerLeg, B::RightLowerLeg},
      {"shin", B::LeftLowerLeg, B::RightLowerLeg},
      {"calf", B::LeftLowerLeg, B::RightLowerLeg},
      {"tibia", B::LeftLowerLeg, B::RightLowerLeg},
      {"foot", B::LeftFoot, B::RightFoot},
      {"ankle", B::LeftFoot, B::RightFoot},
      {"toebase", B::LeftToes, B::RightToes},
      {"toe", B::LeftToes, B::RightToes},
      {"toes", B::LeftToes, B::RightToes},
      {"ball", B::LeftToes, B::RightToes},
  };
  std::string key = Canonical(name);
  // "LShoulder", "rhand": the side as one letter in front.
  if (key.rfind("left", 0) != 0 && key.rfind("right", 0) != 0 && key.size() > 1 && (key[0] == 'l' || key[0] == 'r'))
    for (const Side& e : sided)
      if (key.substr(1) == e.word) key = (key[0] == 'l' ? "left" : "right") + key.substr(1);
  for (const char* s : {"left", "right"}) {
    if (key.rfind(s, 0) != 0) continue;
    const std::string part = key.substr(std::string(s).size());
    for (const Side& e : sided)
      if (part == e.word) return s[0] == 'l' ? e.left : e.right;
    return std::nullopt;
  }
  auto it = centre.find(key);
  if (it == centre.end()) return std::nullopt;
  return it->second;
}

void BvhMotionPlayer::Sample() {
  if (!motion) return;
  const size_t n = std::min(joints.size(), motion->joints.size());
  for (size_t i = 0; i < n; ++i) {
    Transform* t = joints[i].get();
    if (!t || motion->joints[i].endSite) continue;
    BvhLocalPose p = motion->Sample(static_cast<int>(i), time, loop);
    if (mirrorX) {
      p.position.x = -p.position.x;
      p.rotation = Quaternion{p.rotation.x, -p.rotation.y, -p.rotation.z, p.rotation.w};
    }
    t->SetLocalPositionAndRotation(p.position * unitScale, p.rotation);
  }
}

void BvhMotionPlayer::Update() {
  time += Time::deltaTime();
  Sample();
}

namespace {

using B = HumanBodyBones;
using JointMap = std::map<HumanBodyBones, int>;

std::vector<std::vector<int>> Children(const BvhMotion& m) {
  std::vector<std::vector<int>> c(m.joints.size());
  for (size_t i = 0; i < m.joints.size(); ++i)
    if (m.joints[i].parent >= 0 && !m.joints[i].endSite)
      c[static_cast<size_t>(m.joints[i].parent)].push_back(static_cast<int>(i));
  return c;
}

// Rest position of every joint (its OFFSET chain) in the file's frame.
std::vector<Vector3> RestPositions(const BvhMotion& m) {
  std::vector<Vector3> p(m.joints.size());
  for (size_t i = 0; i < m.joints.size(); ++i) {
    const int parent = m.joints[i].parent;
    p[i] = (parent >= 0 ? p[static_cast<size_t>(parent)] : Vector3()) + m.joints[i].offset;
  }
  return p;
}

bool HasRequired(const JointMap& map) {
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (HumanTrait::RequiredBone(b) && !map.count(static_cast<B>(b))) return false;
  return true;
}

JointMap ByName(const BvhMotion& m) {
  JointMap map;
  for (size_t i = 0; i < m.joints.size(); ++i) {
    if (m.joints[i].endSite) continue;
    if (auto bone = BvhImportContext::HumanBoneForJoint(m.joints[i].name); bone && !map.count(*bone))
      map[*bone] = static_cast<int>(i);
  }
  // Files without a clavicle name the upper arm after the shoulder ("LeftShoulder", "LeftElbow", "LeftWrist").
  for (auto [sh, ua, la] : {std::tuple{B::LeftShoulder, B::LeftUpperArm, B::LeftLowerArm},
                            std::tuple{B::RightShoulder, B::RightUpperArm, B::RightLowerArm}}) {
    if (map.count(ua) || !map.count(sh) || !map.count(la)) continue;
    if (m.joints[static_cast<size_t>(map[la])].parent != map[sh]) continue;
    map[ua] = map[sh];
    map.erase(sh);
  }
  // "Chest", "Chest2" with no spine: the chain moves down one name.
  if (!map.count(B::Spine) && map.count(B::Chest)) {
    map[B::Spine] = map[B::Chest];
    map.erase(B::Chest);
    if (map.count(B::UpperChest)) {
      map[B::Chest] = map[B::UpperChest];
      map.erase(B::UpperChest);
    }
  }
  return map;
}

// A chain from `first` down the only child at each step, at most `max` joints.
std::vector<int> Chain(const std::vector<std::vector<int>>& children, int first, size_t max) {
  std::vector<int> out{first};
  while (out.size() < max && children[static_cast<size_t>(out.back())].size() == 1)
    out.push_back(children[static_cast<size_t>(out.back())][0]);
  return out;
}

// Facing of a skeleton from its feet (the way the toes point), +Z when they do not tell.
Vector3 Facing(const BvhMotion& m, const std::vector<Vector3>& rest, int foot) {
  if (foot < 0) return Vector3::forward;
  for (size_t i = 0; i < m.joints.size(); ++i)
    if (m.joints[i].parent == foot) {
      Vector3 f = rest[i] - rest[static_cast<size_t>(foot)];
      f.y = 0;
      if (f.magnitude() > 1e-4f) return f.normalized();
    }
  return Vector3::forward;
}

// Maps by shape alone: the hips are the first joint with three limbs, the limb going up is the spine (it
// branches into the neck and the arms), the two going down the legs; the left side is the one a skeleton
// facing its toes has on its left.
JointMap ByShape(const BvhMotion& m) {
  JointMap map;
  const auto children = Children(m);
  const auto rest = RestPositions(m);
  int hips = -1;
  for (size_t i = 0; i < m.joints.size() && hips < 0; ++i)
    if (!m.joints[i].endSite && children[i].size() >= 3) hips = static_cast<int>(i);
  if (hips < 0) return map;
  auto end = [&](int j) {
    while (children[static_cast<size_t>(j)].size() == 1) j = children[static_cast<size_t>(j)][0];
    return rest[static_cast<size_t>(j)];
  };
  std::vector<int> limbs = children[static_cast<size_t>(hips)];
  std::sort(limbs.begin(), limbs.end(), [&](int a, int b) { return end(a).y > end(b).y; });
  map[B::Hips] = hips;
  // Legs: the two lowest limbs.
  const std::vector<int> legA = Chain(children, limbs[limbs.size() - 1], 4),
                         legB = Chain(children, limbs[limbs.size() - 2], 4);
  if (legA.size() < 3 || legB.size() < 3) return {};
  const Vector3 facing = Facing(m, rest, legA[2]);
  const Vector3 leftward(-facing.z, 0, facing.x);
  const bool aLeft =
      Vector3::Dot(rest[static_cast<size_t>(legA[0])] - rest[static_cast<size_t>(legB[0])], leftward) > 0;
  const B legBones[2][4] = {{B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, B::LeftToes},
                            {B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, B::RightToes}};
  for (size_t k = 0; k < legA.size(); ++k) map[legBones[aLeft ? 0 : 1][k]] = legA[k];
  for (size_t k = 0; k < legB.size(); ++k) map[legBones[aLeft ? 1 : 0][k]] = legB[k];
  // Spine up to the joint that branches.
  std::vector<int> spine{limbs[0]};
  while (children[static_cast<size_t>(spine.back())].size() == 1)
    spine.push_back(children[static_cast<size_t>(spine.back())][0]);
  const int branch = spine.back();
  if (children[static_cast<size_t>(branch)].size() < 3) return {};
  map[B::Spine] = spine[0];
  if (spine.size() >= 2) map[B::Chest] = spine[1];
  if (spine.size() >= 3) map[B::UpperChest] = spine.back();
  std::vector<int> top = children[static_cast<size_t>(branch)];
  std::sort(top.begin(), top.end(), [&](int a, int b) { return end(a).y > end(b).y; });
  const std::vector<int> neck = Chain(children, top[0], 2);
  if (neck.size() == 2) map[B::Neck] = neck[0];
  map[B::Head] = neck.back();
  const std::vector<int> armA = Chain(children, top[1], 4), armB = Chain(children, top[2], 4);
  const bool armALeft = Vector3::Dot(end(top[1]) - end(top[2]), leftward) > 0;
  for (int side = 0; side < 2; ++side) {
    std::vector<int> arm = (side == 0) == armALeft ? armA : armB;
    const bool l = side == 0;
    // A short first segment is a clavicle.
    auto seg = [&](size_t k) {
      return (rest[static_cast<size_t>(arm[k + 1])] - rest[static_cast<size_t>(arm[k])]).magnitude();
    };
    if (arm.size() == 4 && seg(0) < 0.6f * seg(1)) {
      map[l ? B::LeftShoulder : B::RightShoulder] = arm[0];
      arm.erase(arm.begin());
    }
    if (arm.size() < 3) return {};
    map[l ? B::LeftUpperArm : B::RightUpperArm] = arm[0];
    map[l ? B::LeftLowerArm : B::RightLowerArm] = arm[1];
    map[l ? B::LeftHand : B::RightHand] = arm[2];
  }
  return map;
}

}  // namespace

void BvhImportContext::Parse(const std::string& path) {
  motion_ = std::make_shared<const BvhMotion>(LoadBvhFile(path));
}

GameObject* BvhImportContext::Load() {
  if (!motion_) return nullptr;
  if (root_) return root_.get();
  const BvhMotion& m = *motion_;
  const float scale = UnitScale(m);
  const auto rest = RestPositions(m);
  mappingProblem_.clear();
  JointMap map = ByName(m);
  bool mirror = false;
  if (HasRequired(map)) {
    // Named joints tell the sides: a skeleton whose left lies on its right for the way its toes point was written
    // in a right-handed frame, and is mirrored across X into ours.
    auto at = [&](B b) { return rest[static_cast<size_t>(map[b])]; };
    const Vector3 facing = Facing(m, rest, map[B::LeftFoot]);
    const Vector3 leftward(-facing.z, 0, facing.x);
    mirror =
        Vector3::Dot(at(B::LeftUpperLeg) - at(B::RightUpperLeg) + at(B::LeftHand) - at(B::RightHand), leftward) < 0;
  } else {
    map = ByShape(m);
  }
  if (!HasRequired(map)) {
    std::string missing;
    for (int b = 0; b < kHumanBoneCount; ++b)
      if (HumanTrait::RequiredBone(b) && !map.count(static_cast<B>(b)))
        missing += (missing.empty() ? "" : ", ") + std::string(HumanTrait::BoneName(b));
    mappingProblem_ =
        "no joint of the motion plays " + missing + " (neither by the common joint names nor by the skeleton's shape)";
  }
  const float mx = mirror ? -1.0f : 1.0f;
  // The skeleton is turned about the vertical to face +Z, as the humanoid poses expect.
  Vector3 facing = map.count(B::LeftFoot) ? Facing(m, rest, map[B::LeftFoot]) : Vector3::forward;
  facing.x *= mx;
  GameObject* root = GameObject::Create("BVH");
  GameObject* turn = GameObject::Create("BVH Facing", root->transform());
  turn->transform()->setLocalRotation(Quaternion::FromToRotation(facing, Vector3::forward));
  std::vector<Ref<Transform>> joints;
  std::map<HumanBodyBones, std::string> bones;
  for (const BvhJoint& j : m.joints) {
    Transform* parent = j.parent >= 0 ? joints[static_cast<size_t>(j.parent)].get() : turn->transform();
    GameObject* go = GameObject::Create(j.name, parent);
    go->transform()->SetLocalPositionAndRotation(Vector3(j.offset.x * mx, j.offset.y, j.offset.z) * scale,
                                                 Quaternion::identity);
    joints.emplace_back(go->transform());
  }
  for (const auto& [bone, index] : map)
    bones[bone] = PathOf(root->transform(), joints[static_cast<size_t>(index)].get());
  // The rest pose is the file's hierarchy with every joint unturned (its OFFSET skeleton): a T-pose or arms down,
  // whatever the file has; humanoid poses measure from it.
  avatar_ = AvatarBuilder::BuildHumanAvatar(root, bones);
  root->AddComponent<SkinnedMeshRenderer>()->setBones(joints);
  auto* player = root->AddComponent<BvhMotionPlayer>();
  player->motion = motion_;
  player->joints = std::move(joints);
  player->unitScale = scale;
  player->mirrorX = mirror;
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
