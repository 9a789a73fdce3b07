#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Transform.h"
#include "src/character/BipedIKTransformList.h"
#include "src/character/IAnimationTimer.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

namespace quillora {

// Builds a reaction's arm gesture from a saved pose list: each target moves from its current pose to the saved
// one in 0.5 s, holds it, and returns between 4.5 s and 5 s into the reaction clip.
struct ReactionGesture {
  static constexpr float gestureReachTime = 0.5f;
  static constexpr float gestureHoldUntil = 4.5f;
  static constexpr float gestureEndTime = 5.0f;
  // A saved pose that can be placed on this model: its parent bone exists.
  struct Entry {
    engine::HumanBodyBones bone;
    SaveIKTransformPtr saved;
    engine::Transform* parent;
  };
  // Entries whose pose is set and whose parent bone the model has (others cannot be placed and are left out).
  static std::vector<Entry> PlaceableEntries(const BipedIKTransformList& list, engine::Animator* animator);
  // The model's arm-gesture player, or null.
  static engine::Behaviour* FindGesturePlayer(engine::GameObject* model);
  // Starts the gesture on `gesturePlayer` (the model's BipedIKAnimation) with the timer.
  static void Start(engine::Behaviour* gesturePlayer, engine::Transform* modelRoot, engine::Animator* animator,
                    const BipedIKTransformList& list, AnimationTimerPtr timer);
};

}  // namespace quillora
