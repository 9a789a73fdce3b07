#pragma once

#include <string_view>

#include "engine/anim/HumanBodyBones.h"

namespace engine {

// Facts about the humanoid skeleton: bone names, the muscle list and what each muscle moves.
//
// A muscle is one rotation of one bone about an axis of the character's rest frame (X right, Y up, Z forward),
// relative to the rest pose: value 0 is the rest pose, 1 reaches the muscle's max angle and -1 its min angle.
// Names read "<bone> <A>-<B>": negative values go towards A, positive towards B (Down-Up: positive raises).
// "Stretch"/"Stretched" are positive when extended and negative when bent; "Spread" is positive when spread.
class HumanTrait {
 public:
  static constexpr int BoneCount = kHumanBoneCount;
  static constexpr int MuscleCount = 95;

  static std::string_view BoneName(int bone);
  static std::string_view MuscleName(int muscle);
  // Index of a muscle name; -1 when the list has none by that name.
  static int MuscleIndex(std::string_view name);
  // The bone a muscle moves (-1 for an index out of range).
  static int BoneFromMuscle(int muscle);
  // Muscle of a bone's degree of freedom (0, 1, 2 in the bone's muscle order); -1 when it has none.
  static int MuscleFromBone(int bone, int dof);
  // Angles in degrees of values -1 and 1.
  static float GetMuscleDefaultMin(int muscle);
  static float GetMuscleDefaultMax(int muscle);
  // Rest-frame axis (0 X, 1 Y, 2 Z) a muscle turns about.
  static int MuscleAxis(int muscle);
  static int GetParentBone(int bone);
  // Bones an avatar must map to count as human.
  static bool RequiredBone(int bone);
};

namespace detail {
// Per bone: its muscles by rest axis (-1 none), the sign of each axis and the Euler order that keeps the
// smallest range in the middle (so the decomposition stays away from gimbal lock).
struct BoneMuscles {
  int muscleOnAxis[3];
  float sign[3];
  int order[3];  // outer, middle, inner axis
};
const BoneMuscles& MusclesOfBone(int bone);
}  // namespace detail

}  // namespace engine
