#pragma once

#include <cstdint>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// Source of random bits behind Random; tests may install their own.
class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  virtual uint32_t NextUInt() = 0;
  virtual void Seed(uint32_t seed) = 0;
};

// xorshift128 seeded through splitmix; deterministic for a seed.
class XorShiftRandomSource final : public IRandomSource {
 public:
  explicit XorShiftRandomSource(uint32_t seed = 0x2545F491u) { Seed(seed); }
  uint32_t NextUInt() override;
  void Seed(uint32_t seed) override;

 private:
  uint32_t s_[4];
};

// The engine's random numbers (main thread).
class Random {
 public:
  // Uniform in [0, 1], both ends included.
  static float value();
  // Half-open [min, max); min when max <= min.
  static int Range(int minInclusive, int maxExclusive);
  // Inclusive [min, max] (either order).
  static float Range(float minInclusive, float maxInclusive);
  static void InitState(int seed);
  static Vector2 insideUnitCircle();
  static Vector3 insideUnitSphere();
  static Vector3 onUnitSphere();
  static Quaternion rotation();

  // Replaces the source (null: back to the default source, reseeded with the default seed).
  static void SetSource(std::shared_ptr<IRandomSource> source);
  static IRandomSource& source();
  // Default source and seed again (PlayerLoop::Reset calls it).
  static void Reset();
};

}  // namespace engine
