#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace quillora {

// Minimum-jerk blends: mj(s) = 10 s^3 - 15 s^4 + 6 s^5 starts and ends with zero velocity and acceleration.
class MinimumJark {
 public:
  float speed = 0.3f;

  static float MinimumJarkResult(float t);
  // start + (end - start) * mj(t); t is not clamped.
  static engine::Vector3 MinimumJarkResult(const engine::Vector3& start, const engine::Vector3& end, float t);
  // Normalised blend along the shorter way with mj(t) clamped to [0, 1].
  static engine::Quaternion MinimumJarkResult(const engine::Quaternion& start, const engine::Quaternion& end, float t);
  // Placeholder for a three-point curve; always the zero vector.
  static engine::Vector3 MinimumJarkResult2(const engine::Vector3& start, const engine::Vector3& middle,
                                            const engine::Vector3& end, float t);
  // start + (end - start) * t with t clamped to [0, 1].
  static engine::Vector3 liner(const engine::Vector3& start, const engine::Vector3& end, float t);
};

}  // namespace quillora
