/*
 * Turns a saved pose list into four arm keys per target and hands them to the model's arm player.
 * Start takes the player as a plain behaviour and casts it back, so FindGesturePlayer's result can
 * be passed on even when it is null. PlaceableEntries decides which targets take part; the rest
 * get no keys.
 */
#include "src/character/hub/ReactionGesture.h"

#include <map>
#include <utility>

#include "engine/anim/HumanTrait.h"
#include "src/character/body/BipedIKAnimation.h"

namespace quillora {

std::vector<ReactionGesture::Entry> ReactionGesture::PlaceableEntries(const BipedIKTransformList& list,
                                                                      engine::Animator* animator) {
  std::vector<Entry> out;
  for (const auto& [bone, saved] : list.IKTransformDictionary()) {
    if (!saved || saved->parentBone() == engine::HumanBodyBones::LastBone) continue;
    // A missing optional parent bone is stood in for by its nearest present parent.
    engine::Transform* parent = nullptr;
    // The climb ends at the first transform found or at a negative index, so a saved UpperChest
    // falls back to Chest on a model without one. With no animator the loop does not run and the
    // entry is dropped.
    for (int b = static_cast<int>(saved->parentBone()); animator && b >= 0 && !parent;
         b = engine::HumanTrait::GetParentBone(b))
      parent = animator->GetBoneTransform(static_cast<engine::HumanBodyBones>(b));
    if (!parent) continue;
    out.push_back({bone, saved, parent});
  }
  return out;
}

engine::Behaviour* ReactionGesture::FindGesturePlayer(engine::GameObject* model) {
  return model ? model->GetComponent<BipedIKAnimation>() : nullptr;
}

void ReactionGesture::Start(engine::Behaviour* gesturePlayer, engine::Transform* modelRoot, engine::Animator* animator,
                            const BipedIKTransformList& list, AnimationTimerPtr timer) {
  auto* gesture = dynamic_cast<BipedIKAnimation*>(gesturePlayer);
  if (!gesture || !modelRoot) return;
  BipedIKAnimation::Params keys;
  for (const Entry& e : PlaceableEntries(list, animator)) {
    // Start and end where the hand (or the elbow, for a bend goal) is now, seen from the model's root.
    engine::Transform* now = animator ? animator->GetBoneTransform(e.bone) : nullptr;
    if (!now) continue;
    const SerializableTransformKey from(now, modelRoot, 0);
    // The saved pose is keyed twice, at 0.5 s and 4.5 s, which makes the hold; the last key is the
    // starting pose again at 5 s.
    keys[e.bone] = {from, SerializableTransformKey(*e.saved, animator, gestureReachTime, e.bone),
                    SerializableTransformKey(*e.saved, animator, gestureHoldUntil, e.bone),
                    from.CloneWithTime(gestureEndTime)};
  }
  gesture->StartArmAnimation(keys, std::move(timer));
}

}  // namespace quillora
