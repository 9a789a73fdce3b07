/*
 * Provides a float vector of four components that converts implicitly to and from Vector3. Its
 * arithmetic, 1e-5 normalising cut-off and tolerant equality follow the smaller vectors, with w
 * treated as an ordinary fourth component throughout.
 */
#pragma once

#include <cmath>

#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;

  constexpr Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  // Implicit, with w at 0 unless given, so a Vector3 passed as a Vector4 adds nothing to its
  // length.
  constexpr Vector4(const Vector3& v, float w_ = 0) : x(v.x), y(v.y), z(v.z), w(w_) {}
  // Drops w without dividing by it, so converting to Vector3 and back resets w to 0.
  constexpr operator Vector3() const { return {x, y, z}; }

  static const Vector4 zero, one;

  // Any index other than 0, 1 or 2 selects w; there is no range check.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector4 normalized() const {
    float m = magnitude();
    // w counts towards the length: (0,0,3,4) becomes (0,0,0.6,0.8).
    return m > 1e-5f ? Vector4(x / m, y / m, z / m, w / m) : Vector4();
  }

  constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  // w takes part, so equal x, y and z with w of 0 and 1 compare unequal.
  bool operator==(const Vector4& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  bool operator!=(const Vector4& o) const { return !(*this == o); }

  static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // t is clamped, so the result never goes beyond a or b.
  static Vector4 Lerp(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
  static Vector4 Scale(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
};

constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }

inline constexpr Vector4 Vector4::zero{0, 0, 0, 0};
inline constexpr Vector4 Vector4::one{1, 1, 1, 1};

}  // namespace engine
