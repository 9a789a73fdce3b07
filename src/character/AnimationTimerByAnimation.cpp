/*
 * Works out a clip's progress by polling the animator: each Tick looks for the clip in the layer's
 * current state, then in the transition target, and moves the phase at most one step. Time is read
 * from the animator, not summed up here, but phases advance per Tick, so it should run once a
 * frame.
 */
#include "src/character/AnimationTimerByAnimation.h"

#include "engine/core/GameObject.h"

namespace quillora {

AnimationTimerByAnimation::AnimationTimerByAnimation(engine::Animator* animator, engine::AnimationClipPtr clip,
                                                     int layer)
    : animator_(animator), clip_(std::move(clip)), layer_(layer) {}

bool AnimationTimerByAnimation::Plays(bool next) {
  if (!clip_) return false;
  if (next)
    animator_->GetNextAnimatorClipInfo(layer_, clipInfo_);
  else
    animator_->GetCurrentAnimatorClipInfo(layer_, clipInfo_);
  for (const auto& info : clipInfo_)
    if (info.clip == clip_) return true;
  return false;
}

void AnimationTimerByAnimation::Tick() {
  // An inactive character freezes phase and time; the clip does not count as finished.
  if (!animator_ || !animator_->gameObject()->activeInHierarchy()) return;
  bool found = false;
  engine::AnimatorStateInfo state;
  if (Plays(false)) {
    state = animator_->GetCurrentAnimatorStateInfo(layer_);
    found = true;
  } else if (Plays(true)) {
    state = animator_->GetNextAnimatorStateInfo(layer_);
    found = true;
  }
  if (found) {
    if (animationPhase_ == AnimationPhase::NotBegin)
      animationPhase_ = AnimationPhase::Began;
    else if (animationPhase_ == AnimationPhase::Began)
      animationPhase_ = AnimationPhase::Animating;
    animationLength_ = state.length;
    // Not wrapped for loops: a 2 s clip at normalized time 1.5 gives 3 s.
    elapsedTime_ = state.normalizedTime * state.length;
  } else if (animationPhase_ == AnimationPhase::Began || animationPhase_ == AnimationPhase::Animating) {
    animationPhase_ = AnimationPhase::Finished;
    elapsedTime_ = animationLength_;
  } else {
    animationPhase_ = AnimationPhase::NotBegin;
    elapsedTime_ = 0;
  }
}

void AnimationTimerByAnimation::Reset() {
  animationPhase_ = AnimationPhase::NotBegin;
  elapsedTime_ = 0;
}

void AnimationTimerByAnimation::Reset(engine::AnimationClipPtr clip) {
  // Without this the new clip would inherit the old phase and, if not yet playing, be reported as
  // Finished.
  Reset();
  clip_ = std::move(clip);
}

}  // namespace quillora
