#pragma once

#include <string_view>

#include <glm/glm.hpp>

namespace engine {

// The body skeleton the AR platform reports: 91 joints, Root 0 on the floor between the feet.
constexpr int kHumanJointCount = 91;

const char* HumanJointName(int index);
// -1 for a name that is no joint (exact, case-sensitive).
int HumanJointIndex(std::string_view name);
// -1 for the root.
int HumanJointParent(int index);
// Rest pose of a 1.7 m person in the body's frame: Y up, +Z the way it faces, +X its right; arms hang down.
glm::vec3 HumanJointRestPosition(int index);

}  // namespace engine
