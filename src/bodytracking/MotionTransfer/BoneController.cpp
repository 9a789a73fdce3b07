/*
 * Binds transforms to joint numbers by name, then poses them by number. InitializeSkeletonJoints
 * comes first, since it fills boneMapping through ProcessJoint and GetJointIndex. UpdateBodyPose
 * stores the incoming joints and hands the stored copy to ApplyBodyPose, which can also be called
 * alone and leaves the stored joints as they were.
 */
#include "src/bodytracking/MotionTransfer/BoneController.h"

#include <algorithm>
#include <charconv>
#include <deque>

#include "engine/ar/HumanSkeleton.h"
#include "engine/core/Debug.h"
#include "engine/core/Transform.h"

namespace quillora {

using namespace engine;

int BoneController::GetJointIndex(std::string_view name) {
  int index = engine::HumanJointIndex(name);
  if (index >= 0) return index;
  if (name == "Invalid") return -1;
  // The enumeration's parse also takes a number, with optional sign and surrounding blanks.
  std::string_view s = name;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // from_chars accepts a minus but no plus, so the plus is dropped by hand: " +12" gives 12, while
  // "12a" stops early and gives -1.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) return value;
  return -1;
}

void BoneController::ProcessJoint(Transform* joint) {
  const int index = GetJointIndex(joint->name());
  // A numeric name can parse to a value outside the table, such as 200, so both ends are checked.
  if (index >= 0 && index < k_NumSkeletonJoints) {
    // When two transforms resolve to one joint, the one visited later in the breadth-first walk
    // wins.
    boneMapping[static_cast<size_t>(index)] = joint;
  } else {
    Debug::LogWarning(joint->name() + " was not found.");
  }
}

void BoneController::InitializeSkeletonJoints() {
  Transform* root = skeletonRoot.get();
  if (!root) return;
  std::deque<Transform*> queue{root};
  while (!queue.empty()) {
    Transform* t = queue.front();
    queue.pop_front();
    for (int i = 0; i < t->childCount(); ++i) queue.push_back(t->GetChild(i));
    ProcessJoint(t);
  }
}

void BoneController::UpdateBodyPose(const ARHumanBody& body) {
  const std::vector<XRHumanBodyJoint>& joints = body.joints();
  if (joints.empty()) return;
  // Both come from this component's own transform at this moment, not from body.
  lastPosition = transform()->position();
  lastRotation = transform()->rotation();
  lastXRHumanBodyJoints = joints;
  ApplyBodyPose(lastXRHumanBodyJoints);
}

void BoneController::ApplyBodyPose(const std::vector<XRHumanBodyJoint>& joints) {
  // The platform gives 91 joints; a shorter array is read only as far as it goes.
  const size_t n = std::min(joints.size(), static_cast<size_t>(k_NumSkeletonJoints));
  for (size_t i = 0; i < n; ++i) {
    Transform* bone = boneMapping[i].get();
    if (!bone) continue;
    bone->SetLocalPositionAndRotation(joints[i].localPose.position, joints[i].localPose.rotation);
  }
}

}  // namespace quillora
