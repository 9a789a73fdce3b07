/*
 * Holds four poses in named fields and mirrors them into a list keyed by bone. The fields are the
 * source and the list holds copies of the pointers, so code that changes a field must call
 * Initialize, or Find would go on returning the old pose. Editing a pose object in place needs no
 * rebuild.
 */
#include "src/character/BipedIKTransformList.h"

namespace quillora {

using engine::HumanBodyBones;

BipedIKTransformList::BipedIKTransformList(SaveIKTransformPtr leftHand, SaveIKTransformPtr leftLowerArm,
                                           SaveIKTransformPtr rightHand, SaveIKTransformPtr rightLowerArm)
    : leftHand_(std::move(leftHand)),
      leftLowerArm_(std::move(leftLowerArm)),
      rightHand_(std::move(rightHand)),
      rightLowerArm_(std::move(rightLowerArm)) {
  Initialize();
}

void BipedIKTransformList::setLeftHandTrans(SaveIKTransformPtr v) {
  leftHand_ = std::move(v);
  Initialize();
}
void BipedIKTransformList::setLeftLowerArmTrans(SaveIKTransformPtr v) {
  leftLowerArm_ = std::move(v);
  Initialize();
}
void BipedIKTransformList::setRightHandTrans(SaveIKTransformPtr v) {
  rightHand_ = std::move(v);
  Initialize();
}
void BipedIKTransformList::setRightLowerArmTrans(SaveIKTransformPtr v) {
  rightLowerArm_ = std::move(v);
  Initialize();
}

void BipedIKTransformList::Initialize() {
  // Assigning the whole list keeps it at four entries however often this runs; unset poses stay in
  // as null.
  dictionary_ = {{HumanBodyBones::LeftHand, leftHand_},
                 {HumanBodyBones::LeftLowerArm, leftLowerArm_},
                 {HumanBodyBones::RightHand, rightHand_},
                 {HumanBodyBones::RightLowerArm, rightLowerArm_}};
}

SaveIKTransformPtr BipedIKTransformList::Find(HumanBodyBones bone) const {
  for (const auto& [b, t] : dictionary_)
    if (b == bone) return t;
  return nullptr;
}

}  // namespace quillora
