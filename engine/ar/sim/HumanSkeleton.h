#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine::sim {

// The body skeleton the AR platform reports: 91 joints, Root 0 on the floor between the feet.
constexpr int kHumanJointCount = 91;

const char* HumanJointName(int index);
// -1 for a name that is no joint (exact, case-sensitive).
int HumanJointIndex(std::string_view name);
// -1 for the root.
int HumanJointParent(int index);
// Rest pose of a 1.7 m person in the body's frame: Y up, +Z the way it faces, +X its right; arms hang down.
glm::vec3 HumanJointRestPosition(int index);

struct HumanJointPose {
  glm::vec3 localPosition{0.0f};  // relative to the parent joint
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 bodyPosition{0.0f};  // relative to the body's root
  glm::quat bodyRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Forward kinematics of the rest skeleton scaled to `height`, each joint turned by its local rotation (missing
// entries: none).
std::vector<HumanJointPose> PoseHumanSkeleton(float height, const std::vector<glm::quat>& localRotations);

}  // namespace engine::sim
