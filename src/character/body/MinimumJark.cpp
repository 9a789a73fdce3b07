/*
 * Provides stateless blend helpers built on one quintic easing curve, plus a plain linear blend.
 */
#include "src/character/body/MinimumJark.h"

#include "engine/math/Mathf.h"

namespace quillora {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// mj(0.25) is about 0.104 and mj(0.5) is 0.5. Outside 0 to 1 the curve runs away: mj(2) is 32,
// which the vector blend passes straight on.
float MinimumJark::MinimumJarkResult(float t) {
  float t3 = t * t * t;
  return 10.0f * t3 - 15.0f * t3 * t + 6.0f * t3 * t * t;
}

Vector3 MinimumJark::MinimumJarkResult(const Vector3& start, const Vector3& end, float t) {
  return start + (end - start) * MinimumJarkResult(t);
}

Quaternion MinimumJark::MinimumJarkResult(const Quaternion& start, const Quaternion& end, float t) {
  return Quaternion::Lerp(start, end, Mathf::Clamp01(MinimumJarkResult(t)));
}

Vector3 MinimumJark::MinimumJarkResult2(const Vector3&, const Vector3&, const Vector3&, float) { return Vector3(); }

Vector3 MinimumJark::liner(const Vector3& start, const Vector3& end, float t) {
  return start + (end - start) * Mathf::Clamp01(t);
}

}  // namespace quillora
