/*
 * Converts vectors, quaternions, poses and matrices between glm and the engine's math types,
 * component by component, with no change of axis, sign or unit.
 */
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ar/ARTypes.h"
#include "engine/ar/sim/World.h"
#include "engine/math/Matrix4x4.h"

namespace engine::sim {

inline Vector3 ToEngine(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline Vector2 ToEngine(glm::vec2 v) { return {v.x, v.y}; }
inline Quaternion ToEngine(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline Pose ToEngine(const WorldPose& p) { return {ToEngine(p.position), ToEngine(p.rotation)}; }
inline glm::vec3 ToGlm(const Vector3& v) { return {v.x, v.y, v.z}; }
inline glm::vec2 ToGlm(const Vector2& v) { return {v.x, v.y}; }
// glm's quaternion constructor takes w first, while the engine's braces take it last.
inline glm::quat ToGlm(const Quaternion& q) { return {q.w, q.x, q.y, q.z}; }
inline Matrix4x4 ToEngine(const glm::mat4& m) {
  Matrix4x4 out;
  // glm indexes the column first, so a translation's x at m[3][0] lands in out(0, 3).
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out(r, c) = m[c][r];
  return out;
}

}  // namespace engine::sim
