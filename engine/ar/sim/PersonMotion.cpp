/*
 * Poses a person at a time t in two stages. SamplePersonPose merges the fixed pose with the motion
 * file's joints and moves the root, then PoseHumanSkeleton chains the local rotations from parent
 * to child. PersonJoints runs both; its joints stay in the body's frame, and the root pose is
 * handed back separately.
 */
#include "engine/ar/sim/PersonMotion.h"

#include <utility>

#include "engine/anim/BvhImporter.h"

namespace engine::sim {
namespace {

glm::quat ToGlm(const Quaternion& q) { return {q.w, q.x, q.y, q.z}; }
glm::vec3 ToGlm(const Vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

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
  // Index 0 is the root and -1 means not found, so both are turned away here.
  return j > 0 ? j : -1;  // the root is placed by the world, never by a motion joint
}

PersonPose SamplePersonPose(const WorldPerson& person, float t) {
  PersonPose out;
  out.root = SamplePersonRoot(person, t);
  out.jointRotations = person.jointRotations;
  // Short lists are padded with identity and long ones cut, so the writes by joint index below
  // stay in range.
  out.jointRotations.resize(kHumanJointCount, glm::quat(1, 0, 0, 0));
  const BvhMotion* m = person.motionData.get();
  if (!m || m->joints.empty()) return out;
  for (int j = 0; j < static_cast<int>(m->joints.size()); ++j) {
    if (m->joints[static_cast<size_t>(j)].endSite) continue;
    int h = HumanJointForMotionJoint(m->joints[static_cast<size_t>(j)].name);
    if (h < 0) continue;
    // Replaces the fixed rotation instead of adding to it. If two motion joints map to the same
    // body joint, the later one wins.
    out.jointRotations[static_cast<size_t>(h)] = glm::normalize(ToGlm(m->Sample(j, t, person.loop).rotation));
  }
  // Root travel, in the person's units: the file's hip height maps to the skeleton's.
  const glm::vec3 start = ToGlm(m->LocalPose(0, 0).position);
  const glm::vec3 now = ToGlm(m->Sample(0, t, person.loop).position);
  const float hips = HumanJointRestPosition(1).y * person.height / 1.7f;
  // With a first-frame height of 95 units and hips at 0.95 m the scale is 0.01, so 50 units of
  // travel move the root 0.5 m. A start height near zero would blow the scale up, so 1 is used.
  const float scale = start.y > 1e-4f ? hips / start.y : 1.0f;
  out.root.position += out.root.rotation * ((now - start) * scale);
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
    // Both rest positions are in the body's frame, so their difference is the bone itself; the
    // parent's body rotation then swings it into place.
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
