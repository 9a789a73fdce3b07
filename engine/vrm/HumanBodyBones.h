#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace engine {

// The engine's standard humanoid bone numbering. Kept here until the animation module takes it over.
enum class HumanBodyBones : int {
  Hips = 0,
  LeftUpperLeg = 1,
  RightUpperLeg = 2,
  LeftLowerLeg = 3,
  RightLowerLeg = 4,
  LeftFoot = 5,
  RightFoot = 6,
  Spine = 7,
  Chest = 8,
  Neck = 9,
  Head = 10,
  LeftShoulder = 11,
  RightShoulder = 12,
  LeftUpperArm = 13,
  RightUpperArm = 14,
  LeftLowerArm = 15,
  RightLowerArm = 16,
  LeftHand = 17,
  RightHand = 18,
  LeftToes = 19,
  RightToes = 20,
  LeftEye = 21,
  RightEye = 22,
  Jaw = 23,
  LeftThumbProximal = 24,
  LeftThumbIntermediate = 25,
  LeftThumbDistal = 26,
  LeftIndexProximal = 27,
  LeftIndexIntermediate = 28,
  LeftIndexDistal = 29,
  LeftMiddleProximal = 30,
  LeftMiddleIntermediate = 31,
  LeftMiddleDistal = 32,
  LeftRingProximal = 33,
  LeftRingIntermediate = 34,
  LeftRingDistal = 35,
  LeftLittleProximal = 36,
  LeftLittleIntermediate = 37,
  LeftLittleDistal = 38,
  RightThumbProximal = 39,
  RightThumbIntermediate = 40,
  RightThumbDistal = 41,
  RightIndexProximal = 42,
  RightIndexIntermediate = 43,
  RightIndexDistal = 44,
  RightMiddleProximal = 45,
  RightMiddleIntermediate = 46,
  RightMiddleDistal = 47,
  RightRingProximal = 48,
  RightRingIntermediate = 49,
  RightRingDistal = 50,
  RightLittleProximal = 51,
  RightLittleIntermediate = 52,
  RightLittleDistal = 53,
  UpperChest = 54,
  LastBone = 55,
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

// The VRM 0.x humanoid bone names, indexed by HumanBodyBones.
inline constexpr std::array<std::string_view, kHumanBoneCount> kVrmHumanBoneNames = {
    "hips", "leftUpperLeg", "rightUpperLeg", "leftLowerLeg", "rightLowerLeg", "leftFoot", "rightFoot",
    "spine", "chest", "neck", "head", "leftShoulder", "rightShoulder", "leftUpperArm", "rightUpperArm",
    "leftLowerArm", "rightLowerArm", "leftHand", "rightHand", "leftToes", "rightToes", "leftEye", "rightEye",
    "jaw",
    "leftThumbProximal", "leftThumbIntermediate", "leftThumbDistal",
    "leftIndexProximal", "leftIndexIntermediate", "leftIndexDistal",
    "leftMiddleProximal", "leftMiddleIntermediate", "leftMiddleDistal",
    "leftRingProximal", "leftRingIntermediate", "leftRingDistal",
    "leftLittleProximal", "leftLittleIntermediate", "leftLittleDistal",
    "rightThumbProximal", "rightThumbIntermediate", "rightThumbDistal",
    "rightIndexProximal", "rightIndexIntermediate", "rightIndexDistal",
    "rightMiddleProximal", "rightMiddleIntermediate", "rightMiddleDistal",
    "rightRingProximal", "rightRingIntermediate", "rightRingDistal",
    "rightLittleProximal", "rightLittleIntermediate", "rightLittleDistal",
    "upperChest",
};

inline constexpr std::string_view VrmHumanBoneName(HumanBodyBones bone) {
  const int i = static_cast<int>(bone);
  return i >= 0 && i < kHumanBoneCount ? kVrmHumanBoneNames[static_cast<size_t>(i)] : std::string_view{};
}

inline constexpr std::optional<HumanBodyBones> HumanBoneFromVrmName(std::string_view name) {
  for (size_t i = 0; i < kVrmHumanBoneNames.size(); ++i) {
    if (kVrmHumanBoneNames[i] == name) return static_cast<HumanBodyBones>(i);
  }
  return std::nullopt;
}

}  // namespace engine
