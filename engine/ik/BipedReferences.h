#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform;

// The bones a biped solver works on.
struct BipedReferences {
  Ref<Transform> root, pelvis;
  Ref<Transform> leftThigh, leftCalf, leftFoot, rightThigh, rightCalf, rightFoot;
  Ref<Transform> leftUpperArm, leftForearm, leftHand, rightUpperArm, rightForearm, rightHand;
  Ref<Transform> head;
  std::vector<Ref<Transform>> spine;  // from the hips upward
  std::vector<Ref<Transform>> eyes;

  struct AutoDetectParams {
    bool legsParentInSpine = false;
    bool includeEyes = true;
    static AutoDetectParams Default() { return {}; }
  };

  // Every limb bone, the pelvis, the root and at least one spine bone are set.
  bool isFilled() const;
  bool IsEmpty() const { return !root && !pelvis && !head && spine.empty(); }
  // From a humanoid Animator on root or below it; false (and references cleared) when there is none.
  static bool AutoDetectReferences(BipedReferences& references, Transform* root,
                                   AutoDetectParams params = AutoDetectParams::Default());
  // From a bone lookup (a bone map), with `root` as the character's root.
  static BipedReferences FromHumanBones(Transform* root, const std::function<Transform*(HumanBodyBones)>& bone,
                                        bool includeEyes = true);
  // False with a reason when a bone is missing.
  static bool SetupError(const BipedReferences& references, std::string& errorMessage);
};

}  // namespace engine
