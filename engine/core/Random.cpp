/*
 * Produces random numbers, points and rotations from one replaceable stream of 32-bit draws. The
 * generators take their bits from the source held in Current(), so seeding or swapping it affects
 * all later results. Because the stream is shared, a call to one generator shifts what the next
 * one returns.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {

constexpr uint32_t kDefaultSeed = 0x2545F491u;

std::shared_ptr<IRandomSource>& Current() {
  static std::shared_ptr<IRandomSource> source = std::make_shared<XorShiftRandomSource>(kDefaultSeed);
  return source;
}

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void XorShiftRandomSource::Seed(uint32_t seed) {
  uint64_t x = seed;
  for (int i = 0; i < 4; i += 2) {
    uint64_t v = SplitMix(x);
    s_[i] = static_cast<uint32_t>(v);
    s_[i + 1] = static_cast<uint32_t>(v >> 32);
  }
  // An all-zero state would make NextUInt return zero forever.
  if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t XorShiftRandomSource::NextUInt() {
  uint32_t t = s_[0] ^ (s_[0] << 11);
  s_[0] = s_[1];
  s_[1] = s_[2];
  s_[2] = s_[3];
  s_[3] = s_[3] ^ (s_[3] >> 19) ^ t ^ (t >> 8);
  return s_[3];
}

IRandomSource& Random::source() { return *Current(); }

void Random::SetSource(std::shared_ptr<IRandomSource> source) {
  // Null builds a new generator, so the default sequence restarts from its beginning.
  Current() = source ? std::move(source) : std::make_shared<XorShiftRandomSource>(kDefaultSeed);
}

void Random::Reset() { SetSource(nullptr); }

void Random::InitState(int seed) { source().Seed(static_cast<uint32_t>(seed)); }

float Random::value() {
  float v = static_cast<float>(static_cast<double>(source().NextUInt()) / 4294967295.0);
  return v > 1.0f ? 1.0f : v;
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Takes the high half of the product: for Range(10, 20) a draw of 2147483648 gives 5, hence 15,
  // and the largest draw gives 9, hence 19.
  uint64_t r = (static_cast<uint64_t>(source().NextUInt()) * span) >> 32;
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(r));
}

float Random::Range(float minInclusive, float maxInclusive) {
  float r = minInclusive + (maxInclusive - minInclusive) * value();
  // Rounding must not step outside the bounds.
  float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
  float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
  return r < lo ? lo : (r > hi ? hi : r);
}

// Direct (non-rejecting) forms: an installed source that repeats one value cannot make them spin.
Vector2 Random::insideUnitCircle() {
  float a = value() * 2.0f * Mathf::PI;
  // Area grows with the square of the radius, so the root spreads points evenly: 0.25 gives radius
  // 0.5.
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

Vector3 Random::onUnitSphere() {
  // Equal slices of height cover equal areas of a sphere, so a uniform z spreads the points
  // evenly.
  float z = value() * 2.0f - 1.0f;
  float a = value() * 2.0f * Mathf::PI;
  float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// Volume grows with the cube of the radius, hence the cube root: 0.125 gives radius 0.5.
Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }

Quaternion Random::rotation() {
  // Shoemake's uniform rotation.
  float u1 = value(), u2 = value() * 2.0f * Mathf::PI, u3 = value() * 2.0f * Mathf::PI;
  // The squares of a and b add up to 1, so Normalize only has rounding error to remove.
  float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return Quaternion::Normalize({a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)});
}

}  // namespace engine
