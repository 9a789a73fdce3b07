/*
 * Steps the registered animators and legacy animations once a frame. The first registration
 * installs a single loop hook, which passes the frame's delta time to the step.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/LoopHooks.h"
#include "engine/core/Time.h"

namespace engine::detail {
namespace {

// Component references sorted by creation sequence, which gives the update order.
template <class T>
struct Registry {
  std::vector<Ref<T>> items;
  // Adding a registered component again changes nothing.
  void Add(T* c) {
    if (!c) return;
    for (auto& r : items)
      if (r.get() == c) return;
    auto pos = std::upper_bound(items.begin(), items.end(), c->creationSequence(),
                                [](uint64_t seq, const Ref<T>& r) { return r ? seq < r->creationSequence() : false; });
    items.insert(pos, Ref<T>(c));
  }
  // Also drops references that have become empty.
  void Remove(T* c) {
    std::erase_if(items, [c](const Ref<T>& r) { return !r || r.get() == c; });
  }
};

Registry<Animator>& Animators() {
  static Registry<Animator> r;
  return r;
}
Registry<Animation>& Animations() {
  static Registry<Animation> r;
  return r;
}

void EnsureHook() {
  // Without this flag each registration would add a hook and time would advance several times a
  // frame.
  static bool added = false;
  if (added) return;
  added = true;
  AddLoopHook(LoopHook::Animation, 0, [] {
    static const int kSection = FrameProfile::Section("character");
    FrameProfile::Scope profile(kSection);
    RunAnimationStep(Time::deltaTime());
  });
}

}  // namespace

void RegisterAnimator(Animator* a) {
  EnsureHook();
  Animators().Add(a);
}
void UnregisterAnimator(Animator* a) { Animators().Remove(a); }
void RegisterAnimation(Animation* a) {
  EnsureHook();
  Animations().Add(a);
}
void UnregisterAnimation(Animation* a) { Animations().Remove(a); }

void RunAnimationStep(float deltaTime) {
  // By index: an evaluation may add components (their turn comes next frame if they sort earlier).
  auto& anims = Animators().items;
  // The size is read again each round and entries are fetched by index, as an insertion may move
  // the storage.
  for (size_t i = 0; i < anims.size(); ++i) {
    Animator* a = anims[i].get();
    // Inactive components are skipped but keep their place in the order.
    if (a && a->isActiveAndEnabled()) a->Update(deltaTime);
  }
  auto& legacy = Animations().items;
  for (size_t i = 0; i < legacy.size(); ++i) {
    Animation* a = legacy[i].get();
    if (a && a->isActiveAndEnabled()) a->Step(deltaTime);
  }
}

}  // namespace engine::detail
