#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/character/AnimationClipSetting.h"
#include "src/character/ICharacterModeManager.h"

namespace quillora {

// Drives the character's animator: its own override of the shared state machine with the mode's initial and
// idle clips, a random action every ~21 s, and one queued clip that others may ask for. Clip changes keep every
// layer's state and time, so nothing jumps.
class MotionManager : public engine::Behaviour {
 public:
  static constexpr const char* actionClipName = "IdleMotion";
  static constexpr const char* initialActionClipName = "GirlSitting";
  static constexpr const char* idleStateClipName = "GirlSittingState";
  static constexpr const char* actionStateName = "Base Layer.Action";
  static constexpr const char* idleStateName = "Base Layer.Idle";
  static constexpr const char* doActionTrigger = "DoAction";
  // A drawn interval never goes below this, so the scheduling loop always ends.
  static constexpr float minimumInterval = 0.1f;

  float meanInterval = 21;
  float intervalNoise = 3;

  // characterManager is kept only as its mode view. The animator is the one on this object (the model's root),
  // else the first below it.
  void Initialize(engine::Ref<ICharacterModeManager> characterManager,
                  std::shared_ptr<engine::RuntimeAnimatorController> animatorController,
                  const std::vector<AnimationClipSettingPtr>& animationClipSettings);
  void UpdateOverrideController(CharacterMode characterMode);
  // Queues a clip to play next; ignored while one waits (and for a null clip).
  void StartAnimation(engine::AnimationClipPtr clip);
  // Layer 0 is in "Base Layer.Idle".
  bool isIdle() const;
  float getNextInterval() const;

  engine::Animator* animator() const { return animator_.get(); }
  void setAnimator(engine::Animator* a) { animator_ = a; }
  const std::shared_ptr<engine::AnimatorOverrideController>& overrideController() const { return overrideController_; }
  float elapsedTime() const { return elapsedTime_; }
  float nextInterval() const { return nextInterval_; }
  // The clip waiting to play, if any.
  engine::AnimationClipPtr queuedClip() const { return animationQueue_.value_or(nullptr); }

  void Update() override;

 private:
  // The current mode's setting; warns once per mode that has none.
  const AnimationClipSetting* CurrentSetting();
  void PutIntoSlot(const char* slot, const engine::AnimationClipPtr& clip);

  engine::Ref<engine::Animator> animator_;
  std::shared_ptr<engine::AnimatorOverrideController> overrideController_;
  float elapsedTime_ = 0;
  float nextInterval_ = 0;
  engine::Ref<ICharacterModeManager> characterModeManager_;
  std::map<CharacterMode, AnimationClipSettingPtr> animationClips_;
  std::optional<engine::AnimationClipPtr> animationQueue_;
  std::map<CharacterMode, bool> warnedMissing_;
  std::vector<std::pair<int, float>> layerStates_;  // reused each clip change
};

}  // namespace quillora
