#pragma once

#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "src/character/ICharacterModeManager.h"

namespace quillora {

// One mode's clips: the initial action, the idle loop and the random actions.
struct AnimationClipSetting {
  CharacterMode characterMode = CharacterMode::SittingMode;
  engine::AnimationClipPtr initialActionClip;                  // slot "GirlSitting"
  engine::AnimationClipPtr idleAnimationClip;                  // slot "GirlSittingState"
  std::vector<engine::AnimationClipPtr> actionAnimationClips;  // slot "IdleMotion"
};

using AnimationClipSettingPtr = std::shared_ptr<AnimationClipSetting>;

}  // namespace quillora
