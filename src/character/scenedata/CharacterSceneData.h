#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/character/AnimationClipSetting.h"
#include "src/character/BipedIKTransformList.h"
#include "src/character/scenedata/HumanoidBonePaths.h"

namespace quillora {

// The character's scene data, made in memory: the shared state machine, the clip sets of both modes, the
// reaction clips, the two manga-symbol effect templates and the saved arm poses of the reactions.
class CharacterSceneData {
 public:
  static constexpr const char* initialStateName = "Base Layer.Initial";
  static constexpr const char* startMotionTrigger = "StartMotion";

  // Everything the scene hands the character hub and the camera's reactions.
  struct Data {
    std::shared_ptr<engine::AnimatorController> animatorController;
    std::vector<AnimationClipSettingPtr> animationClipSettings;  // sitting, then standing
    std::vector<engine::AnimationClipPtr> reactionClips;         // sitting reactions
    std::vector<engine::AnimationClipPtr> reactionClipsForStanding;
    std::vector<BipedIKTransformListPtr> bipedIKTransformLists;   // one per reaction index
    std::vector<engine::Ref<engine::GameObject>> manpuTemplates;  // "ManpuHeart", "ManpuKiraKira"
  };

  // Clips in humanoid terms, authored on `bones` (the built-in avatar, whose skeleton is the reference humanoid
  // clips are keyed on), so any humanoid model plays them; a bone `bones` lacks is not keyed. The effect
  // templates are made inactive under
  // `templateParent` (scene root when null); pass makeTemplates = false to build no scene objects.
  static Data Build(const HumanoidBonePaths& bones = HumanoidBonePaths::BuiltInAvatar(),
                    engine::Transform* templateParent = nullptr, bool makeTemplates = true);

  // The base state machine: "Base Layer.Idle" (default, slot "GirlSittingState"), "Base Layer.Action" (slot
  // "IdleMotion") and "Base Layer.Initial" (slot "GirlSitting"); "StartMotion" goes to the initial state from
  // anywhere, "DoAction" from idle to the action, both return to idle when their clip ends.
  static std::shared_ptr<engine::AnimatorController> BuildAnimatorController();
  static AnimationClipSettingPtr BuildSittingClips(const HumanoidBonePaths& bones);
  static AnimationClipSettingPtr BuildStandingClips(const HumanoidBonePaths& bones);
  // The reactions, in the order of the saved arm poses: 0 a wave, 1 hands to the chest, 2 a shy sway.
  static std::vector<engine::AnimationClipPtr> BuildReactionClips(CharacterMode mode, const HumanoidBonePaths& bones);
  static std::vector<BipedIKTransformListPtr> BuildReactionGestures();
  // "ManpuHeart" or "ManpuKiraKira": a small mesh with a legacy Animation and a LegacyAnimationController;
  // null for any other name.
  static engine::GameObject* BuildEffectTemplate(const std::string& name, engine::Transform* parent = nullptr);
};

}  // namespace quillora
