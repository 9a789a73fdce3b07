#pragma once

namespace engine {

class Animator;
class Animation;

namespace detail {
// The animation step of the player loop: every enabled animator on an active object, then every legacy
// animation, each in creation order.
void RegisterAnimator(Animator* a);
void UnregisterAnimator(Animator* a);
void RegisterAnimation(Animation* a);
void UnregisterAnimation(Animation* a);
void RunAnimationStep(float deltaTime);
}  // namespace detail

}  // namespace engine
