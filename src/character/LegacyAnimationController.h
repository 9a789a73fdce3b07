#pragma once

#include "engine/anim/Animation.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/character/IAnimationTimer.h"

namespace quillora {

// Poses an effect's own legacy animation at a timer's time, so the effect follows the reaction clip.
class LegacyAnimationController : public engine::Behaviour {
 public:
  void Initialize(AnimationTimerPtr animationTimer);
  // Samples every state at the timer's time, then disables them so the effect does not run on by itself.
  void Apply();

  const AnimationTimerPtr& animationTimer() const { return animationTimer_; }
  engine::Animation* animation() const { return animation_.get(); }

 private:
  AnimationTimerPtr animationTimer_;
  engine::Ref<engine::Animation> animation_;
};

}  // namespace quillora
