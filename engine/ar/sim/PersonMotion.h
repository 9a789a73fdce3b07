#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ar/HumanSkeleton.h"
#include "engine/ar/sim/World.h"

namespace engine::sim {

struct HumanJointPose {
  glm::vec3 localPosition{0.0f};  // relative to the parent joint
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 bodyPosition{0.0f};  // relative to the body's root
  glm::quat bodyRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Forward kinematics of the rest skeleton scaled to `height`, each joint turned by its local rotation (missing
// entries: none).
std::vector<HumanJointPose> PoseHumanSkeleton(float height, const std::vector<glm::quat>& localRotations);

// The person at one instant: where its root stands and each body joint's local rotation.
struct PersonPose {
  WorldPose root;
  std::vector<glm::quat> jointRotations;  // kHumanJointCount entries
};

// Body joint a motion file's joint drives: common names (Hips, Spine, Chest, Neck, Head, LeftShoulder, LeftArm,
// LeftForeArm, LeftHand, LeftUpLeg, LeftLeg, LeftFoot, LeftToeBase and the right side) or the body's own joint
// names; -1 for a joint it ignores.
int HumanJointForMotionJoint(std::string_view name);

// The root from `poses` (or `pose`); the body from the fixed `pose`, with the motion file's joints on top. The
// motion's root travel (its root position against its first frame, scaled from its hip height to the person's)
// moves the root in the root's own frame.
PersonPose SamplePersonPose(const WorldPerson& person, float t);

// Joints of the posed body at t (forward kinematics of SamplePersonPose).
std::vector<HumanJointPose> PersonJoints(const WorldPerson& person, float t, WorldPose* root = nullptr);

}  // namespace engine::sim
