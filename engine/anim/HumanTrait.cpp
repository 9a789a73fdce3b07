/*
 * Describes the human body as data: bone names, the bone tree, and a list of muscles, where a
 * muscle is a signed rotation about one axis of one bone with a default range. On first use the
 * muscle list is turned into per-bone tables giving the muscle on an axis, its sign, and the order
 * in which the three axes combine. Public lookups check their index and return a neutral value
 * when it is out of range. The numeric order of the bones matters, since names and finger
 * arithmetic depend on it.
 */
#include "engine/anim/HumanTrait.h"

#include <array>

namespace engine {
namespace {

using B = HumanBodyBones;
constexpr int X = 0, Y = 1, Z = 2;

// Indexed by bone number, so the entries must follow the enum: 27 is Left Index Proximal, and
// UpperChest comes last at 54 although it sits in the middle of the spine. Finger names contain
// spaces while body bone names do not, which matters to code that compares them.
constexpr std::array<std::string_view, kHumanBoneCount> kBoneNames = {"Hips",
                                                                      "LeftUpperLeg",
                                                                      "RightUpperLeg",
                                                                      "LeftLowerLeg",
                                                                      "RightLowerLeg",
                                                                      "LeftFoot",
                                                                      "RightFoot",
                                                                      "Spine",
                                                                      "Chest",
                                                                      "Neck",
                                                                      "Head",
                                                                      "LeftShoulder",
                                                                      "RightShoulder",
                                                                      "LeftUpperArm",
                                                                      "RightUpperArm",
                                                                      "LeftLowerArm",
                                                                      "RightLowerArm",
                                                                      "LeftHand",
                                                                      "RightHand",
                                                                      "LeftToes",
                                                                      "RightToes",
                                                                      "LeftEye",
                                                                      "RightEye",
                                                                      "Jaw",
                                                                      "Left Thumb Proximal",
                                                                      "Left Thumb Intermediate",
                                                                      "Left Thumb Distal",
                                                                      "Left Index Proximal",
                                                                      "Left Index Intermediate",
                                                                      "Left Index Distal",
                                                                      "Left Middle Proximal",
                                                                      "Left Middle Intermediate",
                                                                      "Left Middle Distal",
                                                                      "Left Ring Proximal",
                                                                      "Left Ring Intermediate",
                                                                      "Left Ring Distal",
                                                                      "Left Little Proximal",
                                                                      "Left Little Intermediate",
                                                                      "Left Little Distal",
                                                                      "Right Thumb Proximal",
                                                                      "Right Thumb Intermediate",
                                                                      "Right Thumb Distal",
                                                                      "Right Index Proximal",
                                                                      "Right Index Intermediate",
                                                                      "Right Index Distal",
                                                                      "Right Middle Proximal",
                                                                      "Right Middle Intermediate",
                                                                      "Right Middle Distal",
                                                                      "Right Ring Proximal",
                                                                      "Right Ring Intermediate",
                                                                      "Right Ring Distal",
                                                                      "Right Little Proximal",
                                                                      "Right Little Intermediate",
                                                                      "Right Little Distal",
                                                                      "UpperChest"};

// A row of kMuscles, whose position in the array is the muscle's index. Moving a row therefore
// renumbers muscles, and it can also change the axis order that Tables derives. The sign may
// differ between sides: Left Arm Down-Up has -1 about Z and Right Arm Down-Up has 1, so a positive
// value raises either arm. In the table min is below zero and max above it.
struct MuscleDef {
  std::string_view name;
  B bone;
  int axis;
  float sign;
  float min, max;
};

// Signs make each name's positive side true on both sides of the body (rest pose: T-pose, palms down).
constexpr std::array<MuscleDef, HumanTrait::MuscleCount> kMuscles = {{
    {"Spine Front-Back", B::Spine, X, -1, -40, 40},
    {"Spine Left-Right", B::Spine, Z, -1, -40, 40},
    {"Spine Twist Left-Right", B::Spine, Y, 1, -40, 40},
    {"Chest Front-Back", B::Chest, X, -1, -40, 40},
    {"Chest Left-Right", B::Chest, Z, -1, -40, 40},
    {"Chest Twist Left-Right", B::Chest, Y, 1, -40, 40},
    {"UpperChest Front-Back", B::UpperChest, X, -1, -20, 20},
    {"UpperChest Left-Right", B::UpperChest, Z, -1, -20, 20},
    {"UpperChest Twist Left-Right", B::UpperChest, Y, 1, -20, 20},
    {"Neck Nod Down-Up", B::Neck, X, -1, -40, 40},
    {"Neck Tilt Left-Right", B::Neck, Z, -1, -40, 40},
    {"Neck Turn Left-Right", B::Neck, Y, 1, -40, 40},
    {"Head Nod Down-Up", B::Head, X, -1, -40, 40},
    {"Head Tilt Left-Right", B::Head, Z, -1, -40, 40},
    {"Head Turn Left-Right", B::Head, Y, 1, -40, 40},
    {"Left Eye Down-Up", B::LeftEye, X, -1, -10, 15},
    {"Left Eye In-Out", B::LeftEye, Y, -1, -20, 20},
    {"Right Eye Down-Up", B::RightEye, X, -1, -10, 15},
    {"Right Eye In-Out", B::RightEye, Y, 1, -20, 20},
    {"Jaw Close", B::Jaw, X, -1, -10, 10},
    {"Jaw Left-Right", B::Jaw, Y, 1, -10, 10},
    {"Left Upper Leg Front-Back", B::LeftUpperLeg, X, 1, -90, 50},
    {"Left Upper Leg In-Out", B::LeftUpperLeg, Z, -1, -60, 60},
    {"Left Upper Leg Twist In-Out", B::LeftUpperLeg, Y, -1, -60, 60},
    {"Left Lower Leg Stretch", B::LeftLowerLeg, X, -1, -130, 10},
    {"Left Lower Leg Twist In-Out", B::LeftLowerLeg, Y, -1, -30, 30},
    {"Left Foot Up-Down", B::LeftFoot, X, 1, -50, 50},
    {"Left Foot Twist In-Out", B::LeftFoot, Y, -1, -30, 30},
    {"Left Toes Up-Down", B::LeftToes, X, 1, -50, 50},
    {"Right Upper Leg Front-Back", B::RightUpperLeg, X, 1, -90, 50},
    {"Right Upper Leg In-Out", B::RightUpperLeg, Z, 1, -60, 60},
    {"Right Upper Leg Twist In-Out", B::RightUpperLeg, Y, 1, -60, 60},
    {"Right Lower Leg Stretch", B::RightLowerLeg, X, -1, -130, 10},
    {"Right Lower Leg Twist In-Out", B::RightLowerLeg, Y, 1, -30, 30},
    {"Right Foot Up-Down", B::RightFoot, X, 1, -50, 50},
    {"Right Foot Twist In-Out", B::RightFoot, Y, 1, -30, 30},
    {"Right Toes Up-Down", B::RightToes, X, 1, -50, 50},
    {"Left Shoulder Down-Up", B::LeftShoulder, Z, -1, -15, 30},
    {"Left Shoulder Front-Back", B::LeftShoulder, Y, -1, -15, 15},
    {"Left Arm Down-Up", B::LeftUpperArm, Z, -1, -85, 100},
    {"Left Arm Front-Back", B::LeftUpperArm, Y, -1, -85, 85},
    {"Left Arm Twist In-Out", B::LeftUpperArm, X, 1, -90, 90},
    {"Left Forearm Stretch", B::LeftLowerArm, Y, -1, -140, 10},
    {"Left Forearm Twist In-Out", B::LeftLowerArm, X, 1, -90, 90},
    {"Left Hand Down-Up", B::LeftHand, Z, -1, -80, 80},
    {"Left Hand In-Out", B::LeftHand, Y, -1, -40, 40},
    {"Right Shoulder Down-Up", B::RightShoulder, Z, 1, -15, 30},
    {"Right Shoulder Front-Back", B::RightShoulder, Y, 1, -15, 15},
    {"Right Arm Down-Up", B::RightUpperArm, Z, 1, -85, 100},
    {"Right Arm Front-Back", B::RightUpperArm, Y, 1, -85, 85},
    {"Right Arm Twist In-Out", B::RightUpperArm, X, -1, -90, 90},
    {"Right Forearm Stretch", B::RightLowerArm, Y, 1, -140, 10},
    {"Right Forearm Twist In-Out", B::RightLowerArm, X, -1, -90, 90},
    {"Right Hand Down-Up", B::RightHand, Z, 1, -80, 80},
    {"Right Hand In-Out", B::RightHand, Y, 1, -40, 40},
    {"Left Thumb 1 Stretched", B::LeftThumbProximal, X, -1, -60, 20},
    {"Left Thumb Spread", B::LeftThumbProximal, Y, 1, -25, 25},
    {"Left Thumb 2 Stretched", B::LeftThumbIntermediate, X, -1, -60, 20},
    {"Left Thumb 3 Stretched", B::LeftThumbDistal, X, -1, -60, 20},
    {"Left Index 1 Stretched", B::LeftIndexProximal, Z, -1, -80, 10},
    {"Left Index Spread", B::LeftIndexProximal, Y, 1, -20, 20},
    {"Left Index 2 Stretched", B::LeftIndexIntermediate, Z, -1, -90, 10},
    {"Left Index 3 Stretched", B::LeftIndexDistal, Z, -1, -80, 10},
    {"Left Middle 1 Stretched", B::LeftMiddleProximal, Z, -1, -80, 10},
    {"Left Middle Spread", B::LeftMiddleProximal, Y, 1, -20, 20},
    {"Left Middle 2 Stretched", B::LeftMiddleIntermediate, Z, -1, -90, 10},
    {"Left Middle 3 Stretched", B::LeftMiddleDistal, Z, -1, -80, 10},
    {"Left Ring 1 Stretched", B::LeftRingProximal, Z, -1, -80, 10},
    {"Left Ring Spread", B::LeftRingProximal, Y, -1, -20, 20},
    {"Left Ring 2 Stretched", B::LeftRingIntermediate, Z, -1, -90, 10},
    {"Left Ring 3 Stretched", B::LeftRingDistal, Z, -1, -80, 10},
    {"Left Little 1 Stretched", B::LeftLittleProximal, Z, -1, -80, 10},
    {"Left Little Spread", B::LeftLittleProximal, Y, -1, -20, 20},
    {"Left Little 2 Stretched", B::LeftLittleIntermediate, Z, -1, -90, 10},
    {"Left Little 3 Stretched", B::LeftLittleDistal, Z, -1, -80, 10},
    {"Right Thumb 1 Stretched", B::RightThumbProximal, X, -1, -60, 20},
    {"Right Thumb Spread", B::RightThumbProximal, Y, -1, -25, 25},
    {"Right Thumb 2 Stretched", B::RightThumbIntermediate, X, -1, -60, 20},
    {"Right Thumb 3 Stretched", B::RightThumbDistal, X, -1, -60, 20},
    {"Right Index 1 Stretched", B::RightIndexProximal, Z, 1, -80, 10},
    {"Right Index Spread", B::RightIndexProximal, Y, -1, -20, 20},
    {"Right Index 2 Stretched", B::RightIndexIntermediate, Z, 1, -90, 10},
    {"Right Index 3 Stretched", B::RightIndexDistal, Z, 1, -80, 10},
    {"Right Middle 1 Stretched", B::RightMiddleProximal, Z, 1, -80, 10},
    {"Right Middle Spread", B::RightMiddleProximal, Y, -1, -20, 20},
    {"Right Middle 2 Stretched", B::RightMiddleIntermediate, Z, 1, -90, 10},
    {"Right Middle 3 Stretched", B::RightMiddleDistal, Z, 1, -80, 10},
    {"Right Ring 1 Stretched", B::RightRingProximal, Z, 1, -80, 10},
    {"Right Ring Spread", B::RightRingProximal, Y, 1, -20, 20},
    {"Right Ring 2 Stretched", B::RightRingIntermediate, Z, 1, -90, 10},
    {"Right Ring 3 Stretched", B::RightRingDistal, Z, 1, -80, 10},
    {"Right Little 1 Stretched", B::RightLittleProximal, Z, 1, -80, 10},
    {"Right Little Spread", B::RightLittleProximal, Y, 1, -20, 20},
    {"Right Little 2 Stretched", B::RightLittleIntermediate, Z, 1, -90, 10},
    {"Right Little 3 Stretched", B::RightLittleDistal, Z, 1, -80, 10},
}};

// The middle Euler axis must keep its angles inside (-90, 90): it is the axis with the smallest range.
int MiddleAxisFor(const detail::BoneMuscles& m) {
  // Stops at the first axis without a muscle, so ranges decide just for bones that use all three.
  // A bone with no muscles gets X. The starting range lies above those in the table, so best is
  // set before the loop ends.
  int best = -1;
  float bestRange = 1e9f;
  for (int a = 0; a < 3; ++a) {
    if (m.muscleOnAxis[a] < 0) return a;  // an unused axis is the safest middle
    const MuscleDef& d = kMuscles[static_cast<size_t>(m.muscleOnAxis[a])];
    // The larger distance from zero counts: -85 to 100 gives 100, and -90 to 50 gives 90.
    float range = d.max > -d.min ? d.max : -d.min;
    // Strict comparison lets the lower axis win a tie. LeftUpperLeg has 90, 60 and 60 on X, Y and
    // Z, so Y is chosen; Spine has 40 on all three and gets X.
    if (range < bestRange) {
      bestRange = range;
      best = a;
    }
  }
  return best;
}

// Per-bone views of kMuscles. bones is addressed by axis, byDof by the muscle's rank within its
// bone, and -1 marks an empty place in both.
struct Tables {
  std::array<detail::BoneMuscles, kHumanBoneCount> bones{};
  std::array<std::array<int, 3>, kHumanBoneCount> byDof{};
  Tables() {
    // Starting from -1 is required: zero is a real muscle index, and the search for a free slot
    // below tests for a negative value. Axes without a muscle keep the sign 1.
    for (auto& b : bones) b = {{-1, -1, -1}, {1, 1, 1}, {0, 1, 2}};
    for (auto& d : byDof) d = {-1, -1, -1};
    for (int i = 0; i < HumanTrait::MuscleCount; ++i) {
      const MuscleDef& d = kMuscles[static_cast<size_t>(i)];
      int bone = static_cast<int>(d.bone);
      bones[bone].muscleOnAxis[d.axis] = i;
      bones[bone].sign[d.axis] = d.sign;
      // Takes the first free slot, so slots follow list order and not axis order. LeftUpperArm
      // ends with 39, 40 and 41, which lie on Z, Y and X. Three slots suffice because a bone has
      // at most one muscle per axis.
      for (int& slot : byDof[bone])
        if (slot < 0) {
          slot = i;
          break;
        }
    }
    // Runs after the muscles are assigned, since the choice of axes reads muscleOnAxis. It
    // replaces the starting order for all bones, including those without muscles: Hips ends with
    // Y, X, Z.
    for (int b = 0; b < kHumanBoneCount; ++b) {
      detail::BoneMuscles& m = bones[b];
      int middle = MiddleAxisFor(m);
      // Twist (about the bone's own long axis) is applied first where it exists: it goes innermost.
      int first = -1, last = -1;
      for (int a = 0; a < 3; ++a) {
        if (a == middle) continue;
        if (first < 0)
          first = a;
        else
          last = a;
      }
      // Put the axis with a muscle that sits latest in the muscle list innermost (twist or spread).
      int mf = m.muscleOnAxis[first], ml = m.muscleOnAxis[last];
      // order[0] is the outermost axis and order[2] the innermost. LeftUpperArm has Y in the
      // middle, X with muscle 41 and Z with 39; 41 > 39 swaps them and gives Z, Y, X, so the twist
      // about X is innermost. LeftLowerLeg has muscles 24 on X and 25 on Y, needs no swap and
      // gives X, Z, Y. An axis without a muscle counts as -1 and goes outermost when the other has
      // one.
      if (mf > ml) std::swap(first, last);
      m.order[0] = first;
      m.order[1] = middle;
      m.order[2] = last;
    }
  }
};

// Built on the first call from constant data, so it can be used while other static objects are
// still being initialized.
const Tables& T() {
  static const Tables t;
  return t;
}

}  // namespace

// The returned view refers to a string literal and stays valid for the whole run; an index out of
// range gives an empty view.
std::string_view HumanTrait::BoneName(int bone) {
  return bone >= 0 && bone < BoneCount ? kBoneNames[static_cast<size_t>(bone)] : std::string_view();
}

std::string_view HumanTrait::MuscleName(int muscle) {
  return muscle >= 0 && muscle < MuscleCount ? kMuscles[static_cast<size_t>(muscle)].name : std::string_view();
}

// A linear search with an exact, case-sensitive match, spaces included: "Left Arm Down-Up" gives
// 39, "LeftArm Down-Up" gives -1.
int HumanTrait::MuscleIndex(std::string_view name) {
  for (int i = 0; i < MuscleCount; ++i)
    if (kMuscles[static_cast<size_t>(i)].name == name) return i;
  return -1;
}

int HumanTrait::BoneFromMuscle(int muscle) {
  return muscle >= 0 && muscle < MuscleCount ? static_cast<int>(kMuscles[static_cast<size_t>(muscle)].bone) : -1;
}

// dof is the muscle's rank within its bone, not an axis. For LeftUpperArm dof 0 is muscle 39,
// which turns about Z; MuscleAxis gives the axis. A dof the bone does not use returns -1, just as
// a bad argument does: LeftToes has a muscle at dof 0 and none at 1 or 2.
int HumanTrait::MuscleFromBone(int bone, int dof) {
  if (bone < 0 || bone >= BoneCount || dof < 0 || dof > 2) return -1;
  return T().byDof[static_cast<size_t>(bone)][static_cast<size_t>(dof)];
}

float HumanTrait::GetMuscleDefaultMin(int muscle) {
  return muscle >= 0 && muscle < MuscleCount ? kMuscles[static_cast<size_t>(muscle)].min : 0.0f;
}

float HumanTrait::GetMuscleDefaultMax(int muscle) {
  return muscle >= 0 && muscle < MuscleCount ? kMuscles[static_cast<size_t>(muscle)].max : 0.0f;
}

int HumanTrait::MuscleAxis(int muscle) {
  return muscle >= 0 && muscle < MuscleCount ? kMuscles[static_cast<size_t>(muscle)].axis : -1;
}

// Gives the parent in the full tree, whether or not an avatar has that bone, so callers have to
// handle gaps themselves. Walking up from a valid bone ends at Hips with -1, and HumanReference
// counts on that: its depth loop would not finish if two bones named each other as parent.
int HumanTrait::GetParentBone(int bone) {
  switch (static_cast<B>(bone)) {
    case B::Hips: return -1;
    case B::LeftUpperLeg:
    case B::RightUpperLeg:
    case B::Spine: return static_cast<int>(B::Hips);
    case B::LeftLowerLeg: return static_cast<int>(B::LeftUpperLeg);
    case B::RightLowerLeg: return static_cast<int>(B::RightUpperLeg);
    case B::LeftFoot: return static_cast<int>(B::LeftLowerLeg);
    case B::RightFoot: return static_cast<int>(B::RightLowerLeg);
    case B::LeftToes: return static_cast<int>(B::LeftFoot);
    case B::RightToes: return static_cast<int>(B::RightFoot);
    case B::Chest: return static_cast<int>(B::Spine);
    case B::UpperChest: return static_cast<int>(B::Chest);
    // These three hang from UpperChest, number 54, so a parent can have a higher number than its
    // child and a loop in index order does not visit parents first.
    case B::Neck:
    case B::LeftShoulder:
    case B::RightShoulder: return static_cast<int>(B::UpperChest);
    case B::Head: return static_cast<int>(B::Neck);
    case B::LeftEye:
    case B::RightEye:
    case B::Jaw: return static_cast<int>(B::Head);
    case B::LeftUpperArm: return static_cast<int>(B::LeftShoulder);
    case B::RightUpperArm: return static_cast<int>(B::RightShoulder);
    case B::LeftLowerArm: return static_cast<int>(B::LeftUpperArm);
    case B::RightLowerArm: return static_cast<int>(B::RightUpperArm);
    case B::LeftHand: return static_cast<int>(B::LeftLowerArm);
    case B::RightHand: return static_cast<int>(B::RightLowerArm);
    default: break;
  }
  // Fingers are numbered in threes, thumb to little, first the whole left hand and then the right.
  // The upper bound stops short of UpperChest, which follows RightLittleDistal and is handled
  // above.
  if (bone >= static_cast<int>(B::LeftThumbProximal) && bone <= static_cast<int>(B::RightLittleDistal)) {
    int first = bone <= static_cast<int>(B::LeftLittleDistal) ? static_cast<int>(B::LeftThumbProximal)
                                                              : static_cast<int>(B::RightThumbProximal);
    // RightIndexIntermediate is 43: 43 - 39 = 4 and 4 % 3 = 1, so its parent is 42. That proximal
    // joint leaves 0 and attaches to the hand.
    int k = (bone - first) % 3;
    if (k > 0) return bone - 1;
    return bone <= static_cast<int>(B::LeftLittleDistal) ? static_cast<int>(B::LeftHand)
                                                         : static_cast<int>(B::RightHand);
  }
  return -1;
}

// Fifteen bones count as required. Chest, UpperChest, Neck, shoulders, toes, eyes, jaw and fingers
// are optional, which is why code that follows the spine or aims the hand must cope with missing
// links. An index outside the enum is reported as not required.
bool HumanTrait::RequiredBone(int bone) {
  switch (static_cast<B>(bone)) {
    case B::Hips:
    case B::LeftUpperLeg:
    case B::RightUpperLeg:
    case B::LeftLowerLeg:
    case B::RightLowerLeg:
    case B::LeftFoot:
    case B::RightFoot:
    case B::Spine:
    case B::Head:
    case B::LeftUpperArm:
    case B::RightUpperArm:
    case B::LeftLowerArm:
    case B::RightLowerArm:
    case B::LeftHand:
    case B::RightHand: return true;
    default: return false;
  }
}

namespace detail {
// Returns a reference to constant data that stays valid. A bad index gets a shared entry without
// muscles; callers must test muscleOnAxis for -1 before using it as a muscle index, since real
// bones have empty axes too.
const BoneMuscles& MusclesOfBone(int bone) {
  static const BoneMuscles none{{-1, -1, -1}, {1, 1, 1}, {0, 1, 2}};
  return bone >= 0 && bone < kHumanBoneCount ? T().bones[static_cast<size_t>(bone)] : none;
}
}  // namespace detail

}  // namespace engine
