#include "engine/ar/sim/PersonMotion.h"

#include <array>
#include <utility>

#include "engine/anim/BvhHumanoid.h"
#include "engine/anim/BvhImporter.h"
#include "engine/anim/HumanReference.h"
#include "engine/anim/HumanTrait.h"
#include "engine/ar/sim/GlmBridge.h"

namespace engine::sim {

int HumanJointForMotionJoint(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kCommon[] = {
      {"Spine", "Spine1"},
      {"Chest", "Spine4"},
      {"UpperChest", "Spine6"},
      {"Neck", "Neck1"},
      {"LeftShoulder", "LeftShoulder1"},
      {"RightShoulder", "RightShoulder1"},
      {"LeftForeArm", "LeftForearm"},
      {"RightForeArm", "RightForearm"},
      {"LeftToeBase", "LeftToes"},
      {"RightToeBase", "RightToes"},
  };
  for (auto& [from, to] : kCommon)
    if (name == from) return HumanJointIndex(to);
  int j = HumanJointIndex(name);
  return j > 0 ? j : -1;  // the root is placed by the world, never by a motion joint
}

namespace {

using B = HumanBodyBones;

// Body joint playing each humanoid bone the body has.
int BodyJointForBone(int bone) {
  static const std::array<int, kHumanBoneCount> table = [] {
    std::array<int, kHumanBoneCount> t;
    t.fill(-1);
    const std::pair<B, const char*> named[] = {{B::Hips, "Hips"},
                                               {B::Spine, "Spine1"},
                                               {B::Chest, "Spine4"},
                                               {B::UpperChest, "Spine6"},
                                               {B::Neck, "Neck1"},
                                               {B::Head, "Head"},
                                               {B::LeftShoulder, "LeftShoulder1"},
                                               {B::RightShoulder, "RightShoulder1"},
                                               {B::LeftUpperArm, "LeftArm"},
                                               {B::RightUpperArm, "RightArm"},
                                               {B::LeftLowerArm, "LeftForearm"},
                                               {B::RightLowerArm, "RightForearm"},
                                               {B::LeftHand, "LeftHand"},
                                               {B::RightHand, "RightHand"},
                                               {B::LeftUpperLeg, "LeftUpLeg"},
                                               {B::RightUpperLeg, "RightUpLeg"},
                                               {B::LeftLowerLeg, "LeftLeg"},
                                               {B::RightLowerLeg, "RightLeg"},
                                               {B::LeftFoot, "LeftFoot"},
                                               {B::RightFoot, "RightFoot"},
                                               {B::LeftToes, "LeftToes"},
                                               {B::RightToes, "RightToes"}};
    for (auto& [bone, name] : named) t[static_cast<size_t>(bone)] = HumanJointIndex(name);
    return t;
  }();
  return bone >= 0 && bone < kHumanBoneCount ? table[static_cast<size_t>(bone)] : -1;
}

Quaternion Mirrored(const Quaternion& q, bool mirror) { return mirror ? Quaternion{q.x, -q.y, -q.z, q.w} : q; }
Vector3 Mirrored(const Vector3& v, bool mirror) { return mirror ? Vector3(-v.x, v.y, v.z) : v; }

}  // namespace

PersonPose SamplePersonPose(const WorldPerson& person, float t) {
  PersonPose out;
  out.root = SamplePersonRoot(person, t);
  out.jointRotations = person.jointRotations;
  out.jointRotations.resize(kHumanJointCount, glm::quat(1, 0, 0, 0));
  const BvhMotion* m = person.motionData.get();
  if (!m || m->joints.empty()) return out;
  // The motion is retargeted from the file's own rest (its OFFSET skeleton, a T-pose or arms down, whatever the
  // file has): each bone is turned so that its segment points where the file's points, not given the file's
  // local rotation over the body's arms-down rest.
  const BvhHumanoidMap map = MapBvhHumanoid(*m, true);
  const Quaternion turn = Quaternion::FromToRotation(map.facing, Vector3::forward);
  const Quaternion unturn = Quaternion::Inverse(turn);
  const size_t n = m->joints.size();
  std::vector<Vector3> rest = BvhRestPositions(*m);
  for (Vector3& p : rest) p = turn * Mirrored(p, map.mirrorX);
  // Each joint's turn from its rest, in our frame.
  std::vector<Quaternion> delta(n);
  std::vector<Quaternion> global(n);
  std::vector<int> onlyChild(n, -1), childCount(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const BvhJoint& j = m->joints[i];
    const Quaternion local = j.endSite ? Quaternion::identity
                                       : Mirrored(m->Sample(static_cast<int>(i), t, person.loop).rotation, map.mirrorX);
    global[i] = j.parent >= 0 ? global[static_cast<size_t>(j.parent)] * local : local;
    delta[i] = turn * global[i] * unturn;
    if (j.parent >= 0) {
      const size_t p = static_cast<size_t>(j.parent);
      onlyChild[p] = childCount[p]++ == 0 ? static_cast<int>(i) : -1;
    }
  }
  auto jointOf = [&](int bone) {
    auto it = map.joints.find(static_cast<B>(bone));
    return it == map.joints.end() ? -1 : it->second;
  };
  auto bodyRest = [&](int bone) { return HumanJointRestPosition(BodyJointForBone(bone)); };
  // Rest correction per bone: the turn taking the body's rest segment onto the file's.
  std::array<Quaternion, kHumanBoneCount> correction;
  correction.fill(Quaternion::identity);
  std::array<bool, kHumanBoneCount> driven{};
  for (int b : HumanReference::ParentFirstOrder()) {
    const int j = jointOf(b);
    if (j < 0 || BodyJointForBone(b) < 0) continue;
    driven[static_cast<size_t>(b)] = true;
    const int both = HumanReference::AimBone(b, [&](int c) { return jointOf(c) >= 0 && BodyJointForBone(c) >= 0; });
    const int bodyAim = HumanReference::AimBone(b, [&](int c) { return BodyJointForBone(c) >= 0; });
    Vector3 file, body;
    if (both >= 0) {
      file = rest[static_cast<size_t>(jointOf(both))] - rest[static_cast<size_t>(j)];
      body = ToEngine(bodyRest(both) - bodyRest(b));
    } else if (bodyAim >= 0 && onlyChild[static_cast<size_t>(j)] >= 0) {
      // The file ends the chain (a foot's end site): its one child shows the way.
      file = rest[static_cast<size_t>(onlyChild[static_cast<size_t>(j)])] - rest[static_cast<size_t>(j)];
      body = ToEngine(bodyRest(bodyAim) - bodyRest(b));
    }
    if (file.magnitude() > 1e-6f && body.magnitude() > 1e-6f) {
      correction[static_cast<size_t>(b)] = Quaternion::FromToRotation(body, file);
    } else {
      // No segment to measure (the hips, a head, a hand without fingers): it keeps the turn of its parent's.
      int p = HumanTrait::GetParentBone(b);
      while (p >= 0 && !driven[static_cast<size_t>(p)]) p = HumanTrait::GetParentBone(p);
      if (p >= 0 && b != static_cast<int>(B::Hips))
        correction[static_cast<size_t>(b)] = correction[static_cast<size_t>(p)];
    }
  }
  // Wanted rotation of each driven body joint in the body's frame; the rest keep the fixed pose.
  std::vector<int> boneOfJoint(kHumanJointCount, -1);
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (driven[static_cast<size_t>(b)]) boneOfJoint[static_cast<size_t>(BodyJointForBone(b))] = b;
  // Joints named as the body's own that play no humanoid bone (fingers, spine segments) keep their local rotation.
  std::vector<bool> played(n, false);
  for (auto& [bone, j] : map.joints) played[static_cast<size_t>(j)] = true;
  for (size_t i = 0; i < n; ++i) {
    if (m->joints[i].endSite || played[i]) continue;
    const int h = HumanJointForMotionJoint(m->joints[i].name);
    if (h < 0 || boneOfJoint[static_cast<size_t>(h)] >= 0) continue;
    out.jointRotations[static_cast<size_t>(h)] =
        glm::normalize(ToGlm(Mirrored(m->Sample(static_cast<int>(i), t, person.loop).rotation, map.mirrorX)));
  }
  std::vector<glm::quat> body(kHumanJointCount);
  for (int i = 0; i < kHumanJointCount; ++i) {
    const int parent = HumanJointParent(i);
    const glm::quat above = parent < 0 ? glm::quat(1, 0, 0, 0) : body[static_cast<size_t>(parent)];
    const int b = boneOfJoint[static_cast<size_t>(i)];
    if (b >= 0 && parent >= 0) {
      const glm::quat wanted =
          body[0] * ToGlm(delta[static_cast<size_t>(jointOf(b))] * correction[static_cast<size_t>(b)]);
      out.jointRotations[static_cast<size_t>(i)] = glm::normalize(glm::inverse(above) * wanted);
    }
    body[static_cast<size_t>(i)] = glm::normalize(above * out.jointRotations[static_cast<size_t>(i)]);
  }
  // Root travel, in the person's units: the file's hip height maps to the skeleton's.
  const Vector3 start = m->LocalPose(0, 0).position;
  const Vector3 now = m->Sample(0, t, person.loop).position;
  const float hips = HumanJointRestPosition(1).y * person.height / 1.7f;
  const float scale = start.y > 1e-4f ? hips / start.y : 1.0f;
  out.root.position += out.root.rotation * (ToGlm(turn * Mirrored(now - start, map.mirrorX)) * scale);
  return out;
}

std::vector<HumanJointPose> PoseHumanSkeleton(float height, const std::vector<glm::quat>& rotations) {
  const float scale = height / 1.7f;
  std::vector<HumanJointPose> out(kHumanJointCount);
  // Parents come before their children in the table.
  for (int i = 0; i < kHumanJointCount; ++i) {
    HumanJointPose& j = out[static_cast<size_t>(i)];
    int parent = HumanJointParent(i);
    glm::vec3 rest = HumanJointRestPosition(i) * scale;
    j.localRotation = static_cast<size_t>(i) < rotations.size() ? glm::normalize(rotations[static_cast<size_t>(i)])
                                                                : glm::quat(1, 0, 0, 0);
    if (parent < 0) {
      j.localPosition = rest;
      j.bodyPosition = rest;
      j.bodyRotation = j.localRotation;
      continue;
    }
    // Rest rotations are identity, so the rest offset is also the offset in the parent's frame.
    const HumanJointPose& p = out[static_cast<size_t>(parent)];
    j.localPosition = rest - HumanJointRestPosition(parent) * scale;
    j.bodyPosition = p.bodyPosition + p.bodyRotation * j.localPosition;
    j.bodyRotation = glm::normalize(p.bodyRotation * j.localRotation);
  }
  return out;
}

std::vector<HumanJointPose> PersonJoints(const WorldPerson& person, float t, WorldPose* root) {
  PersonPose p = SamplePersonPose(person, t);
  if (root) *root = p.root;
  return PoseHumanSkeleton(person.height, p.jointRotations);
}

}  // namespace engine::sim
