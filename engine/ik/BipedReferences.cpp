/*
 * Gathers the bones of a biped, either through a caller's lookup or from a humanoid Animator, and
 * judges whether the set is complete. AutoDetectReferences passes the Animator's lookup to
 * FromHumanBones, which copies whatever it gets, and leaves the verdict to isFilled.
 */
#include "engine/ik/BipedReferences.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace engine {

// The head and eyes are not tested, so a rig without them still counts as filled.
bool BipedReferences::isFilled() const {
  return root && pelvis && leftThigh && leftCalf && leftFoot && rightThigh && rightCalf && rightFoot && leftUpperArm &&
         leftForearm && leftHand && rightUpperArm && rightForearm && rightHand && !spine.empty();
}

BipedReferences BipedReferences::FromHumanBones(Transform* root, const std::function<Transform*(HumanBodyBones)>& bone,
                                                bool includeEyes) {
  using B = HumanBodyBones;
  BipedReferences r;
  r.root = root;
  r.pelvis = bone(B::Hips);
  r.leftThigh = bone(B::LeftUpperLeg);
  r.leftCalf = bone(B::LeftLowerLeg);
  r.leftFoot = bone(B::LeftFoot);
  r.rightThigh = bone(B::RightUpperLeg);
  r.rightCalf = bone(B::RightLowerLeg);
  r.rightFoot = bone(B::RightFoot);
  r.leftUpperArm = bone(B::LeftUpperArm);
  r.leftForearm = bone(B::LeftLowerArm);
  r.leftHand = bone(B::LeftHand);
  r.rightUpperArm = bone(B::RightUpperArm);
  r.rightForearm = bone(B::RightLowerArm);
  r.rightHand = bone(B::RightHand);
  r.head = bone(B::Head);
  // The order matters, since spine.front() must be the lowest bone. Missing ones are skipped:
  // without UpperChest the list is Spine, Chest, Neck.
  for (B b : {B::Spine, B::Chest, B::UpperChest, B::Neck})
    if (Transform* t = bone(b)) r.spine.emplace_back(t);
  if (includeEyes)
    for (B b : {B::LeftEye, B::RightEye})
      if (Transform* t = bone(b)) r.eyes.emplace_back(t);
  return r;
}

bool BipedReferences::AutoDetectReferences(BipedReferences& references, Transform* root, AutoDetectParams params) {
  references = BipedReferences{};
  if (!root) return false;
  Animator* anim = root->GetComponent<Animator>();
  if (!anim) anim = root->GetComponentInChildren<Animator>(true);
  if (!anim || !anim->isHuman()) return false;
  references = FromHumanBones(
      root, [anim](HumanBodyBones b) { return anim->GetBoneTransform(b); }, params.includeEyes);
  // A humanoid that lacks a required bone gives false here, but the bones that were found stay in
  // references.
  return references.isFilled();
}

// True means there is an error; errorMessage is written only then.
bool BipedReferences::SetupError(const BipedReferences& r, std::string& errorMessage) {
  if (r.isFilled()) return false;
  errorMessage = "biped references are missing a bone";
  return true;
}

}  // namespace engine
