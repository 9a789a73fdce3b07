#pragma once

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "src/character/IAnimationTimer.h"

namespace quillora {

// Follows one clip on an animator layer: Began for the frame it shows up (as the current state or as the target
// of a running transition), Animating while it plays, Finished for the frame after, then NotBegin again.
class AnimationTimerByAnimation : public IAnimationTimer {
 public:
  AnimationTimerByAnimation(engine::Animator* animator, engine::AnimationClipPtr clip, int layer);

  AnimationPhase phase() const override { return animationPhase_; }
  float elapsedTime() const override { return elapsedTime_; }
  void Tick() override;
  void Reset() override;
  void Reset(engine::AnimationClipPtr clip);

  const engine::AnimationClipPtr& clip() const { return clip_; }
  void setClip(engine::AnimationClipPtr c) { clip_ = std::move(c); }
  void setPhase(AnimationPhase p) { animationPhase_ = p; }
  void setElapsedTime(float t) { elapsedTime_ = t; }
  int layer() const { return layer_; }
  float animationLength() const { return animationLength_; }

 private:
  bool Plays(bool next);

  engine::Ref<engine::Animator> animator_;
  engine::AnimationClipPtr clip_;
  int layer_ = 0;
  float animationLength_ = 0;
  AnimationPhase animationPhase_ = AnimationPhase::NotBegin;
  float elapsedTime_ = 0;
  std::vector<engine::AnimatorClipInfo> clipInfo_;  // reused each tick
};

using AnimationTimerByAnimationPtr = std::shared_ptr<AnimationTimerByAnimation>;

}  // namespace quillora
