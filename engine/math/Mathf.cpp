/*
 * Holds the longer scalar helpers: spring smoothing toward a target and rounding up to a power of
 * two.
 */
#include "engine/math/Mathf.h"

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  smoothTime = Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Rational approximation of exp(-x), the decay of the spring over this step.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  // Limits the distance the spring sees, which caps its speed near maxSpeed.
  change = Clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // No overshoot past the target.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    currentVelocity = deltaTime > 0 ? (output - originalTarget) / deltaTime : 0.0f;
  }
  return output;
}

// Fills the bits below the highest one of v - 1, then adds 1: 5 gives 4, then 7, then 8.
// Subtracting first keeps 8 at 8.
int Mathf::NextPowerOfTwo(int v) {
  if (v <= 1) return 1;
  unsigned u = static_cast<unsigned>(v - 1);
  u |= u >> 1;
  u |= u >> 2;
  u |= u >> 4;
  u |= u >> 8;
  u |= u >> 16;
  return static_cast<int>(u + 1);
}

}  // namespace engine
