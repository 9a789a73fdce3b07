#include "src/character/hub/ReactionGesture.h"

#include <map>
#include <utility>

#include "src/character/body/BipedIKAnimation.h"

namespace quillora {

std::vector<ReactionGesture::Entry> ReactionGesture::PlaceableEntries(const BipedIKTransformList& list,
                                                                      engine::Animator* animator) {
  std::vector<Entry> out;
  for (const auto& [bone, saved] : list.IKTransformDictionary()) {
    if (!saved || saved->parentBone() == engine::HumanBodyBones::LastBone) continue;
    engine::Transform* parent = animator ? animator->GetBoneTransform(saved->parentBone()) : nullptr;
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
  const BipedIKAnimation::Params current = gesture->GetCurrentBipedIKAnimationParams(modelRoot, 0);
  BipedIKAnimation::Params keys;
  for (const Entry& e : PlaceableEntries(list, animator)) {
    auto start = current.find(e.bone);
    if (start == current.end() || start->second.empty()) continue;
    const SerializableTransformKey& from = start->second.front();
    keys[e.bone] = {from.CloneWithTime(0), SerializableTransformKey(*e.saved, animator, gestureReachTime),
                    SerializableTransformKey(*e.saved, animator, gestureHoldUntil), from.CloneWithTime(gestureEndTime)};
  }
  gesture->StartArmAnimation(keys, std::move(timer));
}

}  // namespace quillora
