/*
 * Maps between the engine's HumanBodyBones values and VRM 0.x bone names through one compile-time
 * table. A name's position in the table is its enum value, and both lookups read that same table,
 * so they stay inverses of each other. Reordering the table or the enum alone would silently
 * attach names to the wrong bones.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "engine/anim/HumanBodyBones.h"

namespace engine {

// The VRM 0.x humanoid bone names, indexed by HumanBodyBones.
inline constexpr std::array<std::string_view, kHumanBoneCount> kVrmHumanBoneNames = {
    "hips",
    "leftUpperLeg",
    "rightUpperLeg",
    "leftLowerLeg",
    "rightLowerLeg",
    "leftFoot",
    "rightFoot",
    "spine",
    "chest",
    "neck",
    "head",
    "leftShoulder",
    "rightShoulder",
    "leftUpperArm",
    "rightUpperArm",
    "leftLowerArm",
    "rightLowerArm",
    "leftHand",
    "rightHand",
    "leftToes",
    "rightToes",
    "leftEye",
    "rightEye",
    "jaw",
    "leftThumbProximal",
    "leftThumbIntermediate",
    "leftThumbDistal",
    "leftIndexProximal",
    "leftIndexIntermediate",
    "leftIndexDistal",
    "leftMiddleProximal",
    "leftMiddleIntermediate",
    "leftMiddleDistal",
    "leftRingProximal",
    "leftRingIntermediate",
    "leftRingDistal",
    "leftLittleProximal",
    "leftLittleIntermediate",
    "leftLittleDistal",
    "rightThumbProximal",
    "rightThumbIntermediate",
    "rightThumbDistal",
    "rightIndexProximal",
    "rightIndexIntermediate",
    "rightIndexDistal",
    "rightMiddleProximal",
    "rightMiddleIntermediate",
    "rightMiddleDistal",
    "rightRingProximal",
    "rightRingIntermediate",
    "rightRingDistal",
    "rightLittleProximal",
    "rightLittleIntermediate",
    "rightLittleDistal",
    "upperChest",
};

// A value outside the table, such as -1 or kHumanBoneCount, gives an empty view.
inline constexpr std::string_view VrmHumanBoneName(HumanBodyBones bone) {
  const int i = static_cast<int>(bone);
  return i >= 0 && i < kHumanBoneCount ? kVrmHumanBoneNames[static_cast<size_t>(i)] : std::string_view{};
}

// Scans for an exact, case-sensitive match: "spine" gives the bone with value 7, while "Spine"
// gives nullopt, so callers must handle a name that is unknown.
inline constexpr std::optional<HumanBodyBones> HumanBoneFromVrmName(std::string_view name) {
  for (size_t i = 0; i < kVrmHumanBoneNames.size(); ++i) {
    if (kVrmHumanBoneNames[i] == name) return static_cast<HumanBodyBones>(i);
  }
  return std::nullopt;
}

}  // namespace engine
