#pragma once

#include <vector>

namespace engine {

// How time outside a clip's range is folded in.
enum class WrapMode { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

// One key of a curve. Tangents are slopes (value per second); an infinite tangent makes the segment constant.
struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  Keyframe() = default;
  Keyframe(float t, float v) : time(t), value(v) {}
  Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
};

// Cubic Hermite curve over keys sorted by time; the value is held before the first and after the last key.
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Keys (times, values) joined by straight lines.
  static AnimationCurve Linear(const std::vector<float>& times, const std::vector<float>& values);
  // Keys whose value holds until the next key.
  static AnimationCurve Constant(const std::vector<float>& times, const std::vector<float>& values);
  // Keys with smooth (Catmull-Rom) tangents and flat ends.
  static AnimationCurve Smooth(const std::vector<float>& times, const std::vector<float>& values);

  // Inserts in time order; a key at an existing time replaces it. Returns its index.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  float firstTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float lastTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
