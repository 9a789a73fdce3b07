/*
 * Schedules one-shot action clips on top of an idle state machine. Initialize wraps the base
 * controller in an override, files the settings by mode, fills the initial and idle slots and
 * draws the first interval; nothing is scheduled before it. Each Update first lets elapsed time
 * queue a random clip, then, unless an action is playing, puts the queued clip into the action
 * slot and fires the trigger. StartAnimation shares that single queue place, so whichever clip
 * arrives first keeps it.
 */
#include "src/character/MotionManager.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace quillora {

namespace {
const int kActionHash = engine::Animator::StringToHash(MotionManager::actionStateName);
const int kIdleHash = engine::Animator::StringToHash(MotionManager::idleStateName);
}  // namespace

void MotionManager::Initialize(engine::Ref<ICharacterModeManager> characterManager,
                               std::shared_ptr<engine::RuntimeAnimatorController> animatorController,
                               const std::vector<AnimationClipSettingPtr>& animationClipSettings) {
  characterModeManager_ = std::move(characterManager);
  engine::Animator* a = GetComponent<engine::Animator>();
  if (!a) a = GetComponentInChildren<engine::Animator>(true);
  animator_ = a;
  overrideController_ = engine::AnimatorOverrideController::Create(std::move(animatorController));
  if (animator_)
    animator_->setRuntimeAnimatorController(overrideController_);
  else
    engine::Debug::LogWarning("MotionManager: the model has no animator");
  // A later setting for the same mode replaces an earlier one.
  for (const auto& setting : animationClipSettings)
    if (setting) animationClips_[setting->characterMode] = setting;
  // Needs both the override controller and the filled clip map, so it comes after them.
  UpdateOverrideController(characterModeManager_ ? characterModeManager_->currentCharacterMode()
                                                 : CharacterMode::SittingMode);
  if (animator_) animator_->applyRootMotion = true;
  nextInterval_ = getNextInterval();
}

const AnimationClipSetting* MotionManager::CurrentSetting() {
  const CharacterMode mode =
      characterModeManager_ ? characterModeManager_->currentCharacterMode() : CharacterMode::SittingMode;
  auto it = animationClips_.find(mode);
  if (it != animationClips_.end()) return it->second.get();
  // The lookup creates a false entry on the first miss, so this per-frame path logs once per mode.
  // UpdateOverrideController sets the same flag, and a mode it has reported stays quiet here.
  if (!warnedMissing_[mode]) {
    warnedMissing_[mode] = true;
    engine::Debug::LogWarning("MotionManager: no clip setting for mode " + std::to_string(static_cast<int>(mode)) +
                              "; no action clips in that mode");
  }
  return nullptr;
}

// A skipped slot keeps the clip it already had, such as the previous mode's.
void MotionManager::PutIntoSlot(const char* slot, const engine::AnimationClipPtr& clip) {
  if (!overrideController_) return;
  // A null clip would clear the override and play the base's placeholder instead.
  if (!clip) {
    engine::Debug::LogWarning(std::string("MotionManager: no clip for slot ") + slot);
    return;
  }
  (*overrideController_)[slot] = clip;
}

void MotionManager::UpdateOverrideController(CharacterMode characterMode) {
  auto it = animationClips_.find(characterMode);
  if (it == animationClips_.end()) {
    warnedMissing_[characterMode] = true;
    engine::Debug::LogWarning("MotionManager: no clip setting for mode " +
                              std::to_string(static_cast<int>(characterMode)));
    return;
  }
  PutIntoSlot(initialActionClipName, it->second->initialActionClip);
  PutIntoSlot(idleStateClipName, it->second->idleAnimationClip);
}

void MotionManager::StartAnimation(engine::AnimationClipPtr clip) {
  if (!clip || animationQueue_) return;
  animationQueue_ = std::move(clip);
}

bool MotionManager::isIdle() const {
  if (!animator_) return false;
  return animator_->GetCurrentAnimatorStateInfo(0).fullPathHash == kIdleHash;
}

float MotionManager::getNextInterval() const {
  float sum = 0;
  // Six draws from 0 to 1 average a sum of 3 and cluster around it. With the defaults, a sum of 3
  // gives 21 s, a sum of 4 gives 21 + 3 * 2 * 1 = 27 s, and the extremes are 3 s and 39 s.
  for (int i = 0; i < 6; ++i) sum += engine::Random::value();
  return std::max(minimumInterval, meanInterval + intervalNoise * 2 * (sum - 3));
}

void MotionManager::Update() {
  // Under an external pose source the clock stands still and a queued clip keeps waiting.
  if (characterModeManager_ && characterModeManager_->IsExternalAnimationMode()) return;
  const AnimationClipSetting* setting = CurrentSetting();
  if (setting && !setting->actionAnimationClips.empty()) {
    const auto& clips = setting->actionAnimationClips;
    elapsedTime_ += engine::Time::deltaTime();
    // Loops because one long frame can span several intervals. Subtracting keeps the remainder:
    // 21.4 s against 21 s carries 0.4 s over. An interval that ends while a clip waits is used up
    // without queuing another.
    while (elapsedTime_ > nextInterval_) {
      if (!animationQueue_) {
        const auto& pick = clips[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())))];
        if (pick) animationQueue_ = pick;
      }
      elapsedTime_ -= nextInterval_;
      nextInterval_ = getNextInterval();
    }
  }
  if (!animator_ || !animationQueue_) return;
  // The action slot is left alone while its state plays; the queued clip waits for a later frame.
  if (animator_->GetCurrentAnimatorStateInfo(0).fullPathHash == kActionHash) return;

  const int layers = animator_->layerCount();
  // Must be read before the slot changes, since these are the states and times that Play restores
  // below.
  layerStates_.clear();
  for (int i = 0; i < layers; ++i) {
    const engine::AnimatorStateInfo info = animator_->GetCurrentAnimatorStateInfo(i);
    layerStates_.emplace_back(info.fullPathHash, info.normalizedTime);
  }
  engine::AnimationClipPtr clip = std::move(*animationQueue_);
  animationQueue_.reset();
  PutIntoSlot(actionClipName, clip);
  // Steps by zero time, so the animator runs an update with the new clip without moving the pose
  // forward.
  animator_->Update(0);
  for (int i = 0; i < layers; ++i)
    animator_->Play(layerStates_[static_cast<size_t>(i)].first, i, layerStates_[static_cast<size_t>(i)].second);
  // Fired last, so the action is requested from the restored states.
  animator_->SetTrigger(doActionTrigger);
}

}  // namespace quillora
