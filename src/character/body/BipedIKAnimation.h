#pragma once

#include <map>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "src/character/IAnimationTimer.h"
#include "src/character/SaveIKTransform.h"

namespace quillora {

// One key of an arm gesture: a pose relative to a parent transform, reached at `time` seconds into the clip.
// Without a parent (or once it is gone) the pose is in world space.
struct SerializableTransformKey {
  engine::Vector3 localPosition;
  engine::Quaternion localRotation;
  engine::Ref<engine::Transform> parent;
  float time = 0;

  SerializableTransformKey() = default;
  // trans's current world pose seen from parent.
  SerializableTransformKey(const engine::Transform* trans, engine::Transform* parent, float time);
  // A saved pose on the animator's humanoid bone it names (none for LastBone or a bone the avatar lacks). Saved
  // poses are in the reference skeleton's terms (its bone frames and size); on a human avatar they are turned into
  // the bone's own frame and scaled by the hip height. For a hand target (`target` LeftHand or RightHand) the
  // rotation also takes that hand's rest correction, so the hand points where it does on the reference.
  SerializableTransformKey(const SaveIKTransform& saveIKTransform, const engine::Animator* animator, float time,
                           engine::HumanBodyBones target = engine::HumanBodyBones::LastBone);

  engine::Vector3 position() const;
  engine::Quaternion rotation() const;
  SerializableTransformKey CloneWithTime(float newTime) const;
};

// Plays short keyframed hand and elbow gestures on the full-body biped IK, timed by a timer that follows a clip.
class BipedIKAnimation : public engine::Behaviour {
 public:
  enum class AnimationStatus : int { Finished = 0, PreAnimate = 1, Animating = 2 };
  using Keys = std::vector<SerializableTransformKey>;
  using Params = std::map<engine::HumanBodyBones, Keys>;

  BipedIKAnimation() = default;
  // A copy shares the targets but does not own them (only the maker removes them).
  BipedIKAnimation(const BipedIKAnimation& o)
      : engine::Behaviour(o),
        ikTargets(o.ikTargets),
        _fullBodyBipedIK(o._fullBodyBipedIK),
        animator_(o.animator_),
        isAnimationFinished_(o.isAnimationFinished_),
        animationTimer_(o.animationTimer_),
        startTime_(o.startTime_),
        currentBipedIKAnimationParams_(o.currentBipedIKAnimationParams_) {}

  // Finds the IK and the animator on this object and makes the four target objects.
  void Initialize();
  // Starts (or replaces) a gesture. A target whose keys are not usable (fewer than two, or times not strictly
  // ascending) is left out with a warning.
  void StartArmAnimation(const Params& bipedIKAnimationParams, AnimationTimerPtr animationTimer);
  // The same with one array per target; a null array leaves that target out.
  void StartArmAnimation(const Keys* leftHandKeys, const Keys* leftArmBendKeys, const Keys* rightHandKeys,
                         const Keys* rightArmBendKeys, AnimationTimerPtr animationTimer);
  // The current pose of each of the four targets relative to parent, as keys at `time`.
  Params GetCurrentBipedIKAnimationParams(engine::Transform* parent, float time) const;
  void SetIKWeight(engine::HumanBodyBones target, float weight);
  void FinishArmAnimation();
  // Per-frame step, between the look-at and the full-body solve.
  void PostLookAt();
  void OnSolvedIK() {}

  static float MinimumJarkResult(float t);
  static engine::Vector3 MinimumJarkResult(const engine::Vector3& start, const engine::Vector3& end, float t);
  static engine::Quaternion MinimumJarkResult(const engine::Quaternion& start, const engine::Quaternion& end, float t);
  // False (with the reason) when keys cannot be played: fewer than two, or times not strictly ascending.
  static bool ValidateKeys(const Keys& keys, const char*& reason);

  engine::FullBodyBipedIK* fullBodyBipedIK() const { return _fullBodyBipedIK.get(); }
  void setFullBodyBipedIK(engine::FullBodyBipedIK* ik) { _fullBodyBipedIK = ik; }
  engine::Animator* animator() const { return animator_.get(); }
  engine::Transform* leftHandIK() const { return Target(engine::HumanBodyBones::LeftHand); }
  engine::Transform* leftArmBend() const { return Target(engine::HumanBodyBones::LeftLowerArm); }
  engine::Transform* rightHandIK() const { return Target(engine::HumanBodyBones::RightHand); }
  engine::Transform* rightArmBend() const { return Target(engine::HumanBodyBones::RightLowerArm); }
  void setLeftHandIK(engine::Transform* t) { ikTargets[engine::HumanBodyBones::LeftHand] = t; }
  void setLeftArmBend(engine::Transform* t) { ikTargets[engine::HumanBodyBones::LeftLowerArm] = t; }
  void setRightHandIK(engine::Transform* t) { ikTargets[engine::HumanBodyBones::RightHand] = t; }
  void setRightArmBend(engine::Transform* t) { ikTargets[engine::HumanBodyBones::RightLowerArm] = t; }

  bool isAnimationFinished() const { return isAnimationFinished_; }
  const AnimationTimerPtr& animationTimer() const { return animationTimer_; }
  float startTime() const { return startTime_; }
  const Params& currentBipedIKAnimationParams() const { return currentBipedIKAnimationParams_; }

  void OnDestroy() override;

  std::map<engine::HumanBodyBones, engine::Ref<engine::Transform>> ikTargets;

 private:
  engine::Transform* Target(engine::HumanBodyBones bone) const;
  // The weight follows the keys: it fades in over the first span and out over the last.
  void Animate(engine::HumanBodyBones bone, const Keys& keys, float elapsed);

  engine::Ref<engine::FullBodyBipedIK> _fullBodyBipedIK;
  engine::Ref<engine::Animator> animator_;
  bool isAnimationFinished_ = true;
  AnimationTimerPtr animationTimer_;
  float startTime_ = 0;
  Params currentBipedIKAnimationParams_;
  // The target objects this component made (and so removes with itself).
  std::vector<engine::Ref<engine::GameObject>> ownedTargets_;
};

}  // namespace quillora
