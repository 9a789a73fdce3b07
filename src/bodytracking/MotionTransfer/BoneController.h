/*
 * Declares the table that ties joint numbers to bones, with the most recent pose data beside it.
 * The joint number is the shared key: it is a slot in boneMapping and a position in the joint
 * lists. skeletonRoot has to be set before InitializeSkeletonJoints, which does nothing without
 * it.
 */
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/ar/ARHumanBodyManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
class Transform;
}

namespace quillora {

// Maps a skeleton's bones to the AR platform's 91 body joints by name and writes the joints' local poses onto
// them; keeps the joints and the body pose it received last.
class BoneController : public engine::Behaviour {
 public:
  // The numbers run without a gap from 0 to 90. GetJointIndex looks names up through
  // engine::HumanJointIndex, so editing this list alone does not change which bone a name binds
  // to.
  enum class JointIndices {
    Invalid = -1,
    Root = 0,
    Hips = 1,
    LeftUpLeg = 2,
    LeftLeg = 3,
    LeftFoot = 4,
    LeftToes = 5,
    LeftToesEnd = 6,
    RightUpLeg = 7,
    RightLeg = 8,
    RightFoot = 9,
    RightToes = 10,
    RightToesEnd = 11,
    Spine1 = 12,
    Spine2 = 13,
    Spine3 = 14,
    Spine4 = 15,
    Spine5 = 16,
    Spine6 = 17,
    Spine7 = 18,
    LeftShoulder1 = 19,
    LeftArm = 20,
    LeftForearm = 21,
    LeftHand = 22,
    LeftHandIndexStart = 23,
    LeftHandIndex1 = 24,
    LeftHandIndex2 = 25,
    LeftHandIndex3 = 26,
    LeftHandIndexEnd = 27,
    LeftHandMidStart = 28,
    LeftHandMid1 = 29,
    LeftHandMid2 = 30,
    LeftHandMid3 = 31,
    LeftHandMidEnd = 32,
    LeftHandPinkyStart = 33,
    LeftHandPinky1 = 34,
    LeftHandPinky2 = 35,
    LeftHandPinky3 = 36,
    LeftHandPinkyEnd = 37,
    LeftHandRingStart = 38,
    LeftHandRing1 = 39,
    LeftHandRing2 = 40,
    LeftHandRing3 = 41,
    LeftHandRingEnd = 42,
    // The thumb has four entries where the other fingers have five, so a loop over fingers cannot
    // use one fixed length.
    LeftHandThumbStart = 43,
    LeftHandThumb1 = 44,
    LeftHandThumb2 = 45,
    LeftHandThumbEnd = 46,
    Neck1 = 47,
    Neck2 = 48,
    Neck3 = 49,
    Neck4 = 50,
    Head = 51,
    Jaw = 52,
    Chin = 53,
    LeftEye = 54,
    LeftEyeLowerLid = 55,
    LeftEyeUpperLid = 56,
    LeftEyeball = 57,
    Nose = 58,
    RightEye = 59,
    RightEyeLowerLid = 60,
    RightEyeUpperLid = 61,
    RightEyeball = 62,
    // Right arm and hand joints lie 44 above their left counterparts, from 19 and 63 here to the
    // thumb ends 46 and 90; for the legs the distance is 5, as in 2 and 7.
    RightShoulder1 = 63,
    RightArm = 64,
    RightForearm = 65,
    RightHand = 66,
    RightHandIndexStart = 67,
    RightHandIndex1 = 68,
    RightHandIndex2 = 69,
    RightHandIndex3 = 70,
    RightHandIndexEnd = 71,
    RightHandMidStart = 72,
    RightHandMid1 = 73,
    RightHandMid2 = 74,
    RightHandMid3 = 75,
    RightHandMidEnd = 76,
    RightHandPinkyStart = 77,
    RightHandPinky1 = 78,
    RightHandPinky2 = 79,
    RightHandPinky3 = 80,
    RightHandPinkyEnd = 81,
    RightHandRingStart = 82,
    RightHandRing1 = 83,
    RightHandRing2 = 84,
    RightHandRing3 = 85,
    RightHandRingEnd = 86,
    RightHandThumbStart = 87,
    RightHandThumb1 = 88,
    RightHandThumb2 = 89,
    RightHandThumbEnd = 90,
  };
  // One more than the highest joint number, 90; Invalid takes no slot.
  static constexpr int k_NumSkeletonJoints = 91;

  // Scene (set in the template).
  engine::Ref<engine::Transform> skeletonRoot;
  // A slot stays empty when no transform under skeletonRoot resolves to it, and posing skips it.
  // Initializing again overwrites the slots it finds but does not clear the rest.
  std::array<engine::Ref<engine::Transform>, k_NumSkeletonJoints> boneMapping{};
  // Starts with 91 default joints, so its size does not tell whether a body was ever received. An
  // update replaces the whole list, which then has the length of the incoming one.
  std::vector<engine::XRHumanBodyJoint> lastXRHumanBodyJoints =
      std::vector<engine::XRHumanBodyJoint>(k_NumSkeletonJoints);
  engine::Vector3 lastPosition;
  engine::Quaternion lastRotation = engine::Quaternion::identity;

  engine::Transform* SkeletonRoot() const { return skeletonRoot.get(); }
  const engine::Vector3& LastPosition() const { return lastPosition; }
  const engine::Quaternion& LastRotation() const { return lastRotation; }

  void InitializeSkeletonJoints();
  void UpdateBodyPose(const engine::ARHumanBody& body);
  void ApplyBodyPose(const std::vector<engine::XRHumanBodyJoint>& joints);
  // Returns a copy, so the caller's list stays unchanged when later updates overwrite the member,
  // at the cost of copying the list on each call.
  std::vector<engine::XRHumanBodyJoint> GetLastXRHumanBodyJoints() const { return lastXRHumanBodyJoints; }

  void ProcessJoint(engine::Transform* joint);
  // The joint of that exact name (or number, as the enumeration's parse takes it), else -1.
  static int GetJointIndex(std::string_view jointName);
};

}  // namespace quillora
