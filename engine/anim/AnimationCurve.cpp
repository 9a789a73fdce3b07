/*
 * Builds curves from keys and evaluates them as cubic Hermite segments. The factories differ in
 * the tangents they set, which make the same evaluation give lines, steps or smooth curves.
 * Evaluation searches by bisection, so the constructor and AddKey both keep the keys sorted by
 * time.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // Stable, so keys sharing a time keep their given order.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(const std::vector<float>& times, const std::vector<float>& values) {
  size_t n = std::min(times.size(), values.size());
  std::vector<Keyframe> k(n);
  for (size_t i = 0; i < n; ++i) k[i] = Keyframe(times[i], values[i]);
  // Sorting comes first, as slopes need the neighbours in time. Surplus times or values were
  // dropped above.
  AnimationCurve c(std::move(k));
  auto& ks = c.keys_;
  for (size_t i = 0; i + 1 < ks.size(); ++i) {
    float dt = ks[i + 1].time - ks[i].time;
    // Keys (0, 0) and (2, 10) give slope 5; keys at the same time give 0 instead of a division by
    // zero.
    float slope = dt > 0 ? (ks[i + 1].value - ks[i].value) / dt : 0.0f;
    ks[i].outTangent = slope;
    ks[i + 1].inTangent = slope;
  }
  return c;
}

AnimationCurve AnimationCurve::Constant(const std::vector<float>& times, const std::vector<float>& values) {
  size_t n = std::min(times.size(), values.size());
  constexpr float inf = std::numeric_limits<float>::infinity();
  std::vector<Keyframe> k(n);
  for (size_t i = 0; i < n; ++i) k[i] = Keyframe(times[i], values[i], inf, inf);
  return AnimationCurve(std::move(k));
}

AnimationCurve AnimationCurve::Smooth(const std::vector<float>& times, const std::vector<float>& values) {
  size_t n = std::min(times.size(), values.size());
  std::vector<Keyframe> k(n);
  for (size_t i = 0; i < n; ++i) k[i] = Keyframe(times[i], values[i]);
  AnimationCurve c(std::move(k));
  auto& ks = c.keys_;
  // The slope of an inner key runs between its two neighbours; the end keys keep tangent 0.
  for (size_t i = 1; i + 1 < ks.size(); ++i) {
    float dt = ks[i + 1].time - ks[i - 1].time;
    float slope = dt > 0 ? (ks[i + 1].value - ks[i - 1].value) / dt : 0.0f;
    ks[i].inTangent = ks[i].outTangent = slope;
  }
  return c;
}

int AnimationCurve::AddKey(const Keyframe& key) {
  auto it =
      std::lower_bound(keys_.begin(), keys_.end(), key.time, [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) {
    *it = key;
  } else {
    it = keys_.insert(it, key);
  }
  return static_cast<int>(it - keys_.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (!(time > keys_.front().time)) return keys_.front().value;  // also NaN
  if (time >= keys_.back().time) return keys_.back().value;
  // Time is now strictly between the first and last key, so both neighbours exist.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  float dt = b.time - a.time;
  if (!(dt > 0)) return b.value;
  // Infinite tangents would turn the formula below into NaN.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
  float s = (time - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  // Tangents are per second while s runs from 0 to 1, hence the factor dt.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
