#pragma once

#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Fornequil::BreathController {

enum class UpdateTiming : int { None = 0, Update = 1, LateUpdate = 2 };
enum class Phase : int { Inhaling = 0, Exhaling = 1, Rest = 2 };
enum class ResetStatus : int { Unknown = 0, Reseted = 1, NotReseted = 2 };
enum class HalingMethod : int { EaseOutSine = 0, EaseInOutQuad = 1 };
enum class vect : int { forward = 0, right = 1, up = 2 };

// One eased breathing angle about one local axis of a bone (degrees, seconds on the engine clock).
struct Angle {
  float max = 0;
  float min = 0;
  float maxDuration = 0;
  float minDuration = 0;
  float startTime = 0;
  float startValue = 0;
  float changeInValue = 0;
  float durationTime = 0;
  float lastEaseValue = 0;

  void SetEase(float start, float change, float duration);
  bool IsFinishEase(float durationRate) const;
  float UpdateEase(Phase phase, HalingMethod inhalingMethod, float durationRate);

  static float easeOutSine(float t, float b, float c, float d);
  static float easeInOutQuad(float t, float b, float c, float d);
  static float easeOutCubic(float t, float b, float c, float d);
  static float easeOutQuart(float t, float b, float c, float d);
  static float easeInOutQuart(float t, float b, float c, float d);
  static float easeInOutSine(float t, float b, float c, float d);
  static float easeOutExpo(float t, float b, float c, float d);
};

struct Segment {
  engine::HumanBodyBones Bone = engine::HumanBodyBones::LastBone;
  Angle x, y, z;
  engine::Ref<engine::Transform> transform;
};

struct SerializableTransform {
  engine::Vector3 localPosition;
  engine::Quaternion localRotation;
  engine::Vector3 localScale{1, 1, 1};
  SerializableTransform() = default;
  explicit SerializableTransform(const engine::Transform* t) { Update(t); }
  void Update(const engine::Transform* t);
  void ApplyTo(engine::Transform* t) const;
};

// Bends spine, chest, neck and head a few degrees forward and back (inhale, exhale, rest) on top of the
// animated pose, while the shoulders keep their world rotation.
class BreathController : public engine::Behaviour {
 public:
  static constexpr float InitialDurationInhale = 1.2f;
  static constexpr float InitialDurationExhale = 2.4f;
  static constexpr float InitialDurationRest = 0.2f;
  static constexpr float InitialAngleSpineInhale = 2, InitialAngleSpineExhale = -2;
  static constexpr float InitialAngleChestInhale = -3, InitialAngleChestExhale = 3;
  static constexpr float InitialAngleNeckInhale = 0.5f, InitialAngleNeckExhale = -0.5f;
  static constexpr float InitialAngleHeadInhale = 0.5f, InitialAngleHeadExhale = -0.5f;
  static constexpr HalingMethod InitialMethodInhale = HalingMethod::EaseOutSine;

  float durationRate = 1;
  float effectRate = 1;
  UpdateTiming updateTiming = UpdateTiming::LateUpdate;
  // Spine, chest, neck and head, in this order; bones the avatar lacks are left out.
  std::vector<Segment> Segments;
  // Null when the avatar has neither the shoulder nor the upper arm of that side.
  engine::Ref<engine::Transform> LeftShoulder, RightShoulder;
  Phase phase = Phase::Inhaling;
  float restEndTime = 0;
  bool hasController = false;
  ResetStatus resetStatus = ResetStatus::Unknown;
  // The saved local pose of the segment bones and the shoulders.
  std::vector<std::pair<engine::Ref<engine::Transform>, SerializableTransform>> BreathPose;
  float maxDuration = InitialDurationInhale;
  float minDuration = InitialDurationExhale;
  float restDuration = InitialDurationRest;
  float SpineInhaleAngle = InitialAngleSpineInhale, SpineExhaleAngle = InitialAngleSpineExhale;
  float ChestInhaleAngle = InitialAngleChestInhale, ChestExhaleAngle = InitialAngleChestExhale;
  float NeckInhaleAngle = InitialAngleNeckInhale, NeckExhaleAngle = InitialAngleNeckExhale;
  float HeadInhaleAngle = InitialAngleHeadInhale, HeadExhaleAngle = InitialAngleHeadExhale;
  HalingMethod InhalingMethod = InitialMethodInhale;

  bool AutoRestorePose() const { return _AutoRestorePose; }
  void setAutoRestorePose(bool v) { _AutoRestorePose = v; }
  bool isSetUp() const { return setUp_; }

  // Binds to the animator's bones; runs when first enabled, or at the first Breath if that comes sooner.
  void Setup();
  void Breath();
  void InitBreathPose();
  void SavePose();
  void RestorePose();

  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void SetEase();
  bool RotateBone();

  // What this component last wrote on each bone and what the bone held before: a bone still holding the written
  // value was not posed again since, so it goes back to what it held before the breath is applied anew.
  struct Applied {
    engine::Ref<engine::Transform> t;
    engine::Quaternion before, written;
  };
  void TakeBackUnposed();
  void RememberWritten();

  bool _AutoRestorePose = false;
  bool setUp_ = false;
  std::vector<Applied> applied_;
};

}  // namespace Fornequil::BreathController
