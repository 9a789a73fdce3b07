/*
 * Converts between a skeleton's transforms and poses that do not depend on its bone axes. The
 * constructor resolves the avatar's bone names once, and the four pose methods work on those
 * transforms after checking isValid. Muscle poses pass through the detail functions, which turn a
 * rotation into three angles and the angles into muscle values, and back again. Reference poses
 * are left to HumanReference, with the hips position handled here in the root's space.
 */
#include "engine/anim/HumanPose.h"

#include <cmath>

#include "engine/anim/HumanReference.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace detail {
namespace {

// Row-major 3x3 of a unit quaternion.
void ToMatrix(const Quaternion& q, double m[3][3]) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  m[0][0] = 1 - 2 * (y * y + z * z);
  m[0][1] = 2 * (x * y - z * w);
  m[0][2] = 2 * (x * z + y * w);
  m[1][0] = 2 * (x * y + z * w);
  m[1][1] = 1 - 2 * (x * x + z * z);
  m[1][2] = 2 * (y * z - x * w);
  m[2][0] = 2 * (x * z - y * w);
  m[2][1] = 2 * (y * z + x * w);
  m[2][2] = 1 - 2 * (x * x + y * y);
}

Vector3 Axis(int a) { return a == 0 ? Vector3::right : (a == 1 ? Vector3::up : Vector3::forward); }

}  // namespace

// The two halves of the range scale separately. With a range of -40 to 80 degrees, 0.5 gives 40
// and -0.5 gives -20, and 0 is the rest pose.
float MuscleToAngle(int muscle, float value) {
  return value >= 0 ? value * HumanTrait::GetMuscleDefaultMax(muscle)
                    : -value * HumanTrait::GetMuscleDefaultMin(muscle);
}

// Inverse of MuscleToAngle; a side of the range with zero extent gives 0 instead of dividing by
// zero.
float AngleToMuscle(int muscle, float degrees) {
  float mx = HumanTrait::GetMuscleDefaultMax(muscle), mn = HumanTrait::GetMuscleDefaultMin(muscle);
  if (degrees >= 0) return mx != 0 ? degrees / mx : 0.0f;
  return mn != 0 ? -degrees / mn : 0.0f;
}

// Angles are indexed by axis, not by position in the order. The first axis in the order is the
// outermost turn, which DecomposeBoneRotation relies on.
Quaternion ComposeBoneRotation(int bone, const float angles[3]) {
  const BoneMuscles& m = MusclesOfBone(bone);
  Quaternion q = Quaternion::identity;
  for (int i = 0; i < 3; ++i) {
    int a = m.order[i];
    q = q * Quaternion::AngleAxis(angles[a], Axis(a));
  }
  return q;
}

void DecomposeBoneRotation(int bone, const Quaternion& q, float angles[3]) {
  // q = R_a(alpha) * R_b(beta) * R_c(gamma); the middle angle comes from one matrix entry.
  const BoneMuscles& m = MusclesOfBone(bone);
  int a = m.order[0], b = m.order[1], c = m.order[2];
  double M[3][3];
  ToMatrix(Quaternion::Normalize(q), M);
  // Reversing the handedness of the axis order flips the sign of the off-diagonal terms: x, y, z
  // gives (1 - 0 + 3) % 3 = 1 and so +1, while z, y, x gives 2 and so -1.
  double s = ((b - a + 3) % 3 == 1) ? 1.0 : -1.0;  // cyclic order (x,y,z), (y,z,x), (z,x,y)
  // Rounding can push the entry slightly past 1, where asin would return NaN.
  double sb = std::clamp(s * M[a][c], -1.0, 1.0);
  double beta = std::asin(sb);
  double alpha, gamma;
  if (std::fabs(sb) < 0.9999999) {
    alpha = std::atan2(-s * M[b][c], M[c][c]);
    gamma = std::atan2(-s * M[a][b], M[a][a]);
  } else {
    // Gimbal lock: put the whole remaining turn on the outer axis.
    gamma = 0;
    // With the middle angle near 90 degrees, both arguments of the usual atan2 calls approach
    // zero. The outer and inner turns then share one axis, so only their combination can be
    // recovered.
    alpha = std::atan2(s * M[c][b], M[b][b]);
  }
  angles[a] = static_cast<float>(alpha * Mathf::Rad2Deg);
  angles[b] = static_cast<float>(beta * Mathf::Rad2Deg);
  angles[c] = static_cast<float>(gamma * Mathf::Rad2Deg);
}

}  // namespace detail

// The bone list has its full size even when an argument is null, so indexing by bone stays in
// range. Bones not named or not found stay null.
HumanPoseHandler::HumanPoseHandler(std::shared_ptr<Avatar> avatar, Transform* root)
    : avatar_(std::move(avatar)), root_(root), bones_(kHumanBoneCount) {
  if (!avatar_ || !root) return;
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const auto& name = avatar_->BoneName(static_cast<HumanBodyBones>(i));
    if (!name.empty()) bones_[static_cast<size_t>(i)] = detail::FindBone(root, name);
  }
}

bool HumanPoseHandler::isValid() const {
  return avatar_ && avatar_->isHuman() && root_ && bones_[static_cast<size_t>(HumanBodyBones::Hips)];
}

void HumanPoseHandler::GetHumanPose(HumanPose& pose) const {
  // The muscle list is resized even when the handler is invalid; the rest of the pose is then left
  // as it was.
  if (pose.muscles.size() != static_cast<size_t>(HumanTrait::MuscleCount))
    pose.muscles.assign(HumanTrait::MuscleCount, 0.0f);
  if (!isValid()) return;
  Transform* root = root_.get();
  Quaternion rootInv = Quaternion::Inverse(root->rotation());
  for (int bone = 0; bone < kHumanBoneCount; ++bone) {
    Transform* t = bones_[static_cast<size_t>(bone)].get();
    const Avatar::BoneRest& rest = avatar_->rest(static_cast<HumanBodyBones>(bone));
    if (bone == static_cast<int>(HumanBodyBones::Hips)) {
      if (!t) continue;
      pose.bodyPosition = root->InverseTransformPoint(t->position());
      // Dividing by the rest rotation makes the body rotation identity when the hips stand in
      // their rest pose.
      pose.bodyRotation = Quaternion::Normalize(rootInv * t->rotation() * Quaternion::Inverse(rest.rootRotation));
      continue;
    }
    const detail::BoneMuscles& m = detail::MusclesOfBone(bone);
    if (m.muscleOnAxis[0] < 0 && m.muscleOnAxis[1] < 0 && m.muscleOnAxis[2] < 0) continue;
    float angles[3] = {0, 0, 0};
    if (t) {
      // Back into the character's rest axes: delta = C * restLocal^-1 * local * C^-1.
      const Quaternion& C = rest.rootRotation;
      // At rest the two local rotations cancel, so delta is identity and the muscles read 0.
      Quaternion delta = C * Quaternion::Inverse(rest.localRotation) * t->localRotation() * Quaternion::Inverse(C);
      detail::DecomposeBoneRotation(bone, delta, angles);
    }
    for (int a = 0; a < 3; ++a) {
      int muscle = m.muscleOnAxis[a];
      if (muscle < 0) continue;
      // A missing bone writes 0, so a reused pose keeps no stale value. The sign maps the turn
      // about the axis to the muscle's positive direction, and SetHumanPose applies the same sign
      // on the way back.
      pose.muscles[static_cast<size_t>(muscle)] = t ? detail::AngleToMuscle(muscle, angles[a] * m.sign[a]) : 0.0f;
    }
  }
}

void HumanPoseHandler::SetHumanPose(const HumanPose& pose) {
  // A list that is too short changes nothing, while extra values are ignored.
  if (!isValid() || pose.muscles.size() < static_cast<size_t>(HumanTrait::MuscleCount)) return;
  Transform* root = root_.get();
  for (int bone = 0; bone < kHumanBoneCount; ++bone) {
    Transform* t = bones_[static_cast<size_t>(bone)].get();
    if (!t) continue;
    const Avatar::BoneRest& rest = avatar_->rest(static_cast<HumanBodyBones>(bone));
    if (bone == static_cast<int>(HumanBodyBones::Hips)) {
      t->SetPositionAndRotation(root->TransformPoint(pose.bodyPosition),
                                root->rotation() * Quaternion::Normalize(pose.bodyRotation) * rest.rootRotation);
      continue;
    }
    const detail::BoneMuscles& m = detail::MusclesOfBone(bone);
    // A bone without muscles keeps its current local rotation.
    if (m.muscleOnAxis[0] < 0 && m.muscleOnAxis[1] < 0 && m.muscleOnAxis[2] < 0) continue;
    float angles[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a) {
      int muscle = m.muscleOnAxis[a];
      if (muscle >= 0) angles[a] = m.sign[a] * detail::MuscleToAngle(muscle, pose.muscles[static_cast<size_t>(muscle)]);
    }
    const Quaternion& C = rest.rootRotation;
    Quaternion delta = detail::ComposeBoneRotation(bone, angles);
    // Solves the delta formula of GetHumanPose for the local rotation; with every muscle of the
    // bone at 0 this restores restLocal.
    t->setLocalRotation(rest.localRotation * Quaternion::Inverse(C) * delta * C);
  }
}

// The array must have room for kHumanBoneCount rotations. An invalid handler fills it with
// identity and leaves the hips position untouched.
void HumanPoseHandler::GetReferencePose(Quaternion* local, Vector3& hipsRootPosition) const {
  if (!isValid()) {
    for (int b = 0; b < kHumanBoneCount; ++b) local[b] = Quaternion::identity;
    return;
  }
  Vector3 unused;
  // The hips position from Capture is discarded, since callers get it in the root's space from the
  // line below.
  HumanReference::Capture(*avatar_, root_.get(), bones_.data(), local, unused);
  hipsRootPosition = root_->InverseTransformPoint(bones_[static_cast<size_t>(HumanBodyBones::Hips)]->position());
}

void HumanPoseHandler::SetReferencePose(const Quaternion* local, const Vector3& hipsRootPosition) {
  if (!isValid()) return;
  HumanReference::Apply(*avatar_, root_.get(), bones_.data(), local, HumanReference::RestPosition(0));
  // Set after Apply, so the caller's hips position is the one that stands.
  bones_[static_cast<size_t>(HumanBodyBones::Hips)]->setPosition(root_->TransformPoint(hipsRootPosition));
}

}  // namespace engine
