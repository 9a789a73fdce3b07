#pragma once

#include <array>

#include "engine/anim/HumanBodyBones.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class Avatar;
class Transform;

// The reference skeleton humanoid clips are keyed on: a T-pose (arms along X, left at -X), facing +Z, hips
// 0.82 m above the root, every rest local rotation identity. A humanoid pose is one local rotation per bone
// relative to this rest, plus the hips' position in its root space; any avatar plays it through the rest
// correction its builder measured (see Avatar::BoneRest::fromReference), so the same pose gives every model the
// same bone directions whatever its rest pose, axes or proportions.
class HumanReference {
 public:
  static constexpr float kHipsHeight = 0.82f;

  // Rest position of a bone in the reference's root space.
  static Vector3 RestPosition(int bone);
  // The bone whose joint a bone points at, on a skeleton that has the bones `has` says (the first present bone
  // along its chain); -1 for an end bone (eyes, jaw, toes, last finger segments).
  template <class Has>
  static int AimBone(int bone, Has has) {
    for (int c = FirstAim(bone); c >= 0; c = NextAim(bone, c))
      if (has(c)) return c;
    return -1;
  }
  // Every bone after its parent.
  static const std::array<int, kHumanBoneCount>& ParentFirstOrder();
  // Root-space rotation of every reference bone posed by `local` (kHumanBoneCount rotations).
  static void ToRootSpace(const Quaternion* local, Quaternion* rootSpace);
  // The missing chain bone whose rotation a present spine or neck bone carries (itself when none is missing).
  static int Carried(int bone, const Avatar& avatar);

  // Poses the avatar's bones (transforms in HumanBodyBones order, null where missing) below `root`: each bone gets
  // the reference's root-space rotation over its own rest correction; the hips take the reference hips' travel
  // scaled by the ratio of the hip heights.
  static void Apply(const Avatar& avatar, Transform* root, const Ref<Transform>* bones, const Quaternion* local,
                    const Vector3& hipsPosition);
  // The reverse: the reference pose that gives the avatar its current bone directions (hips position in reference
  // units). Bones the avatar lacks come out as identity.
  static void Capture(const Avatar& avatar, Transform* root, const Ref<Transform>* bones, Quaternion* local,
                      Vector3& hipsPosition);

 private:
  static int FirstAim(int bone);
  static int NextAim(int bone, int after);
};

}  // namespace engine
