/*
 * Implements the 2D angle and length-limited operations, deriving each from squared lengths and
 * guarding every division against a zero length.
 */
#include "engine/math/Vector2.h"

namespace engine {

float Vector2::Angle(Vector2 from, Vector2 to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos returns NaN, hence the clamp.
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  float sign = (from.x * to.y - from.y * to.x) >= 0 ? 1.0f : -1.0f;
  return Angle(from, to) * sign;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
  return v;
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  Vector2 d = target - current;
  float dist = d.magnitude();
  if (dist == 0 || (maxDistanceDelta >= 0 && dist <= maxDistanceDelta)) return target;
  // From (0,0) towards (3,4) with delta 2, d is scaled by 2/5, giving (1.2,1.6).
  return current + d * (maxDistanceDelta / dist);
}

}  // namespace engine
