/*
 * Turns a world point into eye movement. The head component measures the point's yaw and pitch,
 * hands both angles to the enabled applyers on its own object, and raises its event last. The
 * applyers split the signed angles by direction, since the curve mappers work on magnitudes. Awake
 * captures rest rotations that later results build on, so it has to run while the model still
 * stands in its rest pose.
 */
#include "engine/vrm/VRMLookAt.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"
#include "engine/vrm/VRMBlendShapeProxy.h"

namespace engine::vrm {

// With ranges 90 and 10 and no curve, 45 gives x = 0.5 and returns 5, while 120 clamps to 1 and
// returns 10. A negative angle clamps to 0, so callers pass the magnitude and restore the sign.
float CurveMapper::Map(float src) const {
  const float x = CurveXRangeDegree > 0 ? std::clamp(src / CurveXRangeDegree, 0.0f, 1.0f) : 0.0f;
  float y = x;
  if (Curve.size() >= 8) {
    if (builtFrom_ != Curve) {
      std::vector<Keyframe> keys;
      // Four floats make one key; a trailing partial key is dropped, so 10 floats give two keys.
      for (size_t i = 0; i + 3 < Curve.size(); i += 4)
        keys.emplace_back(Curve[i], Curve[i + 1], Curve[i + 2], Curve[i + 3]);
      built_ = AnimationCurve(std::move(keys));
      builtFrom_ = Curve;
    }
    y = built_.Evaluate(x);
  }
  return y * CurveYRangeDegree;
}

void VRMLookAtHead::Awake() {
  if (!Head) return;
  // Measure in the frame the head had relative to the model's root when the component woke (the rest pose),
  // so a head bone with a rest rotation still looks along the model's forward.
  const Quaternion rootRot = transform()->rotation();
  // Chosen so that Head's rotation times this equals the root's rotation at wake.
  headToFrame_ = Quaternion::Inverse(Head->rotation()) * rootRot;
  ready_ = true;
}

// A local offset of (1, 0, 1) gives yaw 45 and pitch 0; (0, 1, 1) gives yaw 0 and pitch 45.
void VRMLookAtHead::CalcYawPitch(const Vector3& targetPosition, float& yaw, float& pitch) const {
  yaw = pitch = 0;
  if (!Head) return;
  const Quaternion frame = Head->rotation() * (ready_ ? headToFrame_ : Quaternion::identity);
  const Vector3 origin = Head->TransformPoint(FirstPersonOffset);
  const Vector3 local = Quaternion::Inverse(frame) * (targetPosition - origin);
  yaw = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
  pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * Mathf::Rad2Deg;
}

void VRMLookAtHead::LookWorldPosition() {
  if (Target) LookWorldPosition(Target->position());
}

void VRMLookAtHead::LookWorldPosition(const Vector3& targetPosition) {
  CalcYawPitch(targetPosition, yaw_, pitch_);
  if (auto* bone = GetComponent<VRMLookAtBoneApplyer>(); bone && bone->enabled()) bone->Apply(yaw_, pitch_);
  if (auto* shape = GetComponent<VRMLookAtBlendShapeApplyer>(); shape && shape->enabled()) shape->Apply(yaw_, pitch_);
  YawPitchChanged.Invoke(yaw_, pitch_);
}

void VRMLookAtHead::Update() {
  if (UpdateType == ::engine::vrm::UpdateType::Update) LookWorldPosition();
}

void VRMLookAtHead::LateUpdate() {
  if (UpdateType == ::engine::vrm::UpdateType::LateUpdate) LookWorldPosition();
}

void VRMLookAtBoneApplyer::Awake() {
  if (LeftEye) leftRest_ = LeftEye->localRotation();
  if (RightEye) rightRest_ = RightEye->localRotation();
  ready_ = true;
}

void VRMLookAtBoneApplyer::Apply(float yaw, float pitch) {
  // An Apply that precedes Awake must capture the rest rotations first, as they are multiplied in
  // below.
  if (!ready_) Awake();
  const float p = pitch < 0 ? -VerticalDown.Map(-pitch) : VerticalUp.Map(pitch);
  // Toward the nose is inward: the left eye (at -X) turns inward for positive yaw.
  const float leftYaw = yaw < 0 ? -HorizontalOuter.Map(-yaw) : HorizontalInner.Map(yaw);
  const float rightYaw = yaw < 0 ? -HorizontalInner.Map(-yaw) : HorizontalOuter.Map(yaw);
  if (LeftEye) LeftEye->setLocalRotation(leftRest_ * Quaternion::Euler(-p, leftYaw, 0));
  if (RightEye) RightEye->setLocalRotation(rightRest_ * Quaternion::Euler(-p, rightYaw, 0));
}

void VRMLookAtBlendShapeApplyer::Apply(float yaw, float pitch) {
  auto* proxy = GetComponent<VRMBlendShapeProxy>();
  if (!proxy) return;
  // All four are written on each call, so the side looked away from returns to 0: yaw -45 gives
  // LookLeft 0.5 and LookRight 0 with the default mapper.
  proxy->ImmediatelySetValue(BlendShapePreset::LookLeft, yaw < 0 ? Horizontal.Map(-yaw) : 0.0f);
  proxy->ImmediatelySetValue(BlendShapePreset::LookRight, yaw > 0 ? Horizontal.Map(yaw) : 0.0f);
  proxy->ImmediatelySetValue(BlendShapePreset::LookUp, pitch > 0 ? VerticalUp.Map(pitch) : 0.0f);
  proxy->ImmediatelySetValue(BlendShapePreset::LookDown, pitch < 0 ? VerticalDown.Map(-pitch) : 0.0f);
}

}  // namespace engine::vrm
