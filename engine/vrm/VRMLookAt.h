#pragma once

#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/vrm/VrmExtension.h"

namespace engine::vrm {

class VRMBlendShapeProxy;

// Maps an angle in degrees through the file's curve: |input| / xRange (clamped to 0..1) on the curve, times
// yRange. A missing curve is the straight line.
struct CurveMapper {
  float CurveXRangeDegree = 90.0f;
  float CurveYRangeDegree = 10.0f;
  std::vector<float> Curve;  // time, value, in tangent, out tangent, ...

  CurveMapper() = default;
  CurveMapper(float xRange, float yRange) : CurveXRangeDegree(xRange), CurveYRangeDegree(yRange) {}
  explicit CurveMapper(const VrmCurveMapper& m)
      : CurveXRangeDegree(m.xRange), CurveYRangeDegree(m.yRange), Curve(m.curve) {}
  float Map(float src) const;

 private:
  // The eyes map every frame: the curve is rebuilt only when Curve changes.
  mutable std::vector<float> builtFrom_;
  mutable AnimationCurve built_;
};

enum class UpdateType { None = 0, Update = 1, LateUpdate = 2 };

// Aims the eyes: finds the yaw and pitch of a world point as seen from the head and hands them to the applyer
// components on the same object (bone or blend-shape). With UpdateType None it moves only when asked.
class VRMLookAtHead : public Behaviour {
 public:
  Ref<Transform> Target;
  Ref<Transform> Head;
  Vector3 FirstPersonOffset;  // eye point in the head's space
  ::engine::vrm::UpdateType UpdateType = ::engine::vrm::UpdateType::Update;
  // (yaw, pitch) in degrees: yaw > 0 to the model's right, pitch > 0 up. Raised after the applyers on this object ran.
  Event<float, float> YawPitchChanged;

  // Looks at Target's world position; nothing without a target.
  void LookWorldPosition();
  void LookWorldPosition(const Vector3& targetPosition);
  // Yaw and pitch of a world point from the eye point, in the head's frame as it stood relative to the root at rest.
  void CalcYawPitch(const Vector3& targetPosition, float& yaw, float& pitch) const;

  float yaw() const { return yaw_; }
  float pitch() const { return pitch_; }

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  Quaternion headToFrame_;  // head rotation -> the frame yaw and pitch are measured in
  bool ready_ = false;
  float yaw_ = 0, pitch_ = 0;
};

// Turns the eye bones (their rest local rotation, then yaw about up and pitch about right).
class VRMLookAtBoneApplyer : public Behaviour {
 public:
  Ref<Transform> LeftEye, RightEye;
  CurveMapper HorizontalOuter{90, 10}, HorizontalInner{90, 10}, VerticalDown{90, 10}, VerticalUp{90, 10};

  void Apply(float yaw, float pitch);
  void Awake() override;

 private:
  Quaternion leftRest_, rightRest_;
  bool ready_ = false;
};

// Drives the LookUp, LookDown, LookLeft and LookRight expressions (mapped values 0..1).
class VRMLookAtBlendShapeApplyer : public Behaviour {
 public:
  CurveMapper Horizontal{90, 1}, VerticalDown{90, 1}, VerticalUp{90, 1};

  void Apply(float yaw, float pitch);
};

}  // namespace engine::vrm
