#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/anim/HumanBodyBones.h"
#include "src/character/SaveIKTransform.h"

namespace quillora {

// One arm gesture's four saved IK-target poses (hands and elbow bend goals), offered by humanoid bone.
class BipedIKTransformList {
 public:
  // Entries in the order LeftHand, LeftLowerArm, RightHand, RightLowerArm; a value may be null.
  using Map = std::vector<std::pair<engine::HumanBodyBones, SaveIKTransformPtr>>;

  BipedIKTransformList() { Initialize(); }
  BipedIKTransformList(SaveIKTransformPtr leftHand, SaveIKTransformPtr leftLowerArm, SaveIKTransformPtr rightHand,
                       SaveIKTransformPtr rightLowerArm);

  const SaveIKTransformPtr& LeftHandTrans() const { return leftHand_; }
  const SaveIKTransformPtr& LeftLowerArmTrans() const { return leftLowerArm_; }
  const SaveIKTransformPtr& RightHandTrans() const { return rightHand_; }
  const SaveIKTransformPtr& RightLowerArmTrans() const { return rightLowerArm_; }
  // Each edit rebuilds the map at once.
  void setLeftHandTrans(SaveIKTransformPtr v);
  void setLeftLowerArmTrans(SaveIKTransformPtr v);
  void setRightHandTrans(SaveIKTransformPtr v);
  void setRightLowerArmTrans(SaveIKTransformPtr v);

  void Initialize();
  const Map& IKTransformDictionary() const { return dictionary_; }
  // The entry of that bone (null when the bone has none or its pose is unset).
  SaveIKTransformPtr Find(engine::HumanBodyBones bone) const;

 private:
  SaveIKTransformPtr leftHand_, leftLowerArm_, rightHand_, rightLowerArm_;
  Map dictionary_;
};

using BipedIKTransformListPtr = std::shared_ptr<BipedIKTransformList>;

}  // namespace quillora
