#pragma once

#include <map>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/character/AnimationTimerByAnimation.h"
#include "src/character/BipedIKTransformList.h"
#include "src/character/ICharacterModeManager.h"
#include "src/character/hub/IAttractiveObject.h"

namespace quillora {

class ManpuAnimationController;
class MotionManager;

// On the AR camera: when the user keeps the character's face within 10° of the view's centre for 5 s while the
// character idles, the character reacts with a clip, an arm gesture and a manga symbol over its head.
class AttractiveCamera : public engine::Behaviour, public IAttractiveObject {
 public:
  static constexpr float lookAtTh = 0.17453292f;  // 10°, radians
  static constexpr float lookAtTimeTh = 5.0f;
  // Looking time after a reaction: 3 s to climb back to 0, then the usual 5 s.
  static constexpr float lookAtDurationAfterReaction = -3.0f;

  engine::Ref<MotionManager> motionManager;
  // The model's arm-gesture player (a BipedIKAnimation; held by its base so this header stays light).
  engine::Ref<engine::Behaviour> bipedIKAnimation;
  AnimationTimerByAnimationPtr animationTimer;
  engine::Ref<engine::GameObject> modelRoot;
  engine::Ref<engine::Transform> leftEyeTrans, rightEyeTrans, headTrans;
  // Scene.
  std::vector<engine::Ref<engine::GameObject>> manpus;
  std::vector<engine::AnimationClipPtr> clips;
  std::vector<engine::AnimationClipPtr> clipsForStanding;
  std::vector<BipedIKTransformListPtr> bipedIKTransformLists;
  int animationIndex = 0;
  // Injection (or set by the scene).
  engine::Ref<CharacterManager> characterManager;

  std::map<CharacterMode, std::vector<engine::AnimationClipPtr>> clipGrpups;
  bool isInitialized = false;
  float lookAtDuration = 0;
  engine::Ref<ManpuAnimationController> animationController;

  SaveIKTransformPtr saveTransformLeftHand() const { return Saved(engine::HumanBodyBones::LeftHand); }
  SaveIKTransformPtr saveTransformLeftLowerArm() const { return Saved(engine::HumanBodyBones::LeftLowerArm); }
  SaveIKTransformPtr saveTransformRightHand() const { return Saved(engine::HumanBodyBones::RightHand); }
  SaveIKTransformPtr saveTransformRightLowerArm() const { return Saved(engine::HumanBodyBones::RightLowerArm); }

  void SetTarget(CharacterManager* characterManager) override;
  void Initialize(engine::GameObject* modelRoot, engine::Animator* animator, MotionManager* motionManager,
                  engine::Behaviour* bipedIKAnimation);
  void UnsetTarget() override;
  bool IsPlayerLookAtModelFace() const;
  // The reaction check (every frame).
  void CheckReaction();
  // The timer and the selected effect (after animation, before the IK hooks that read the timer).
  void TickReaction();

  void Inject(engine::Container& container) override;
  void Awake() override;
  void Update() override { CheckReaction(); }
  void LateUpdate() override { TickReaction(); }

 private:
  SaveIKTransformPtr Saved(engine::HumanBodyBones bone) const;
  // The reaction's pieces for the current mode, or false (warned once) when animationIndex does not fit.
  bool ReactionFits(const std::vector<engine::AnimationClipPtr>*& group);

  bool warnedIndex_ = false;
};

}  // namespace quillora
