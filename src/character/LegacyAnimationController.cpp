/*
 * Uses the legacy animation as a pose sampler run by an outside clock: Initialize supplies the
 * timer, then Apply copies its time into the states and samples once.
 */
#include "src/character/LegacyAnimationController.h"

#include "engine/core/GameObject.h"

namespace quillora {

void LegacyAnimationController::Initialize(AnimationTimerPtr animationTimer) {
  animationTimer_ = std::move(animationTimer);
  animation_ = GetComponent<engine::Animation>();
}

void LegacyAnimationController::Apply() {
  if (!animationTimer_ || !animation_) return;
  // Finished still gets through, so the effect is also posed at the timer's end time.
  if (animationTimer_->phase() == AnimationPhase::NotBegin) return;
  const float t = animationTimer_->elapsedTime();
  const int n = animation_->stateCount();
  for (int i = 0; i < n; ++i) {
    engine::AnimationState* s = animation_->stateAt(i);
    s->time = t;
    s->enabled = true;
    s->weight = 1;
  }
  animation_->Sample();
  for (int i = 0; i < n; ++i) animation_->stateAt(i)->enabled = false;
}

}  // namespace quillora
