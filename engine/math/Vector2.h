/*
 * Provides a 2D float vector with its usual arithmetic and helpers, plus an integer pair that
 * converts to it. Vector3 is only forward-declared at the top; its header is included once Vector2
 * is complete, and the constructor that reads Vector3's members is defined after that.
 */
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector3;

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  // Drops z.
  constexpr Vector2(const Vector3& v);

  static const Vector2 zero, one, up, down, left, right;

  // Any index other than 0 yields y; there is no range check.
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }

  float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Zero below the 1e-5 length cut-off.
  Vector2 normalized() const {
    float m = magnitude();
    // The cut-off avoids dividing by a tiny length, so callers must expect a zero vector as well
    // as a unit one. (3, 4) gives (0.6, 0.8).
    return m > 1e-5f ? Vector2(x / m, y / m) : Vector2();
  }
  void Normalize() { *this = normalized(); }
  void Set(float nx, float ny) {
    x = nx;
    y = ny;
  }

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  Vector2& operator/=(float s) {
    x /= s;
    y /= s;
    return *this;
  }
  // Approximate equality (squared distance below 1e-10), as engines compare vectors.
  bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  bool operator!=(Vector2 o) const { return !(*this == o); }
  // Exact, unlike ==, which treats (0, 0) and (0.000009, 0) as equal because their squared
  // distance is 8.1e-11.
  bool Equals(Vector2 o) const { return x == o.x && y == o.y; }

  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  // Extrapolates outside 0..1: from (0, 0) to (2, 0), t = 1.5 gives (3, 0).
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  // std::fmin and std::fmax return the other operand when one is NaN, so a NaN component is
  // dropped if its counterpart is a number.
  static Vector2 Min(Vector2 a, Vector2 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
  static Vector2 Max(Vector2 a, Vector2 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }
  // Unsigned angle in degrees; 0 when either vector is (near) zero.
  static float Angle(Vector2 from, Vector2 to);
  static float SignedAngle(Vector2 from, Vector2 to);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  // A quarter turn counterclockwise with y up: (1, 0) becomes (0, 1). Length is kept.
  static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }
  // `normal` must have unit length, as it is not normalised here. (1, -1) against (0, 1) has dot
  // -1 and reflects to (1, 1).
  static Vector2 Reflect(Vector2 dir, Vector2 normal) { return dir - normal * (2.0f * Dot(normal, dir)); }
};

constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

inline constexpr Vector2 Vector2::zero{0, 0};
inline constexpr Vector2 Vector2::one{1, 1};
inline constexpr Vector2 Vector2::up{0, 1};
inline constexpr Vector2 Vector2::down{0, -1};
inline constexpr Vector2 Vector2::left{-1, 0};
inline constexpr Vector2 Vector2::right{1, 0};

// Equality is exact here. The implicit conversion to Vector2 can round components beyond 2^24,
// where float no longer holds every integer.
struct Vector2Int {
  int x = 0, y = 0;
  constexpr Vector2Int() = default;
  constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}
  constexpr bool operator==(const Vector2Int&) const = default;
  constexpr Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
  constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
};

}  // namespace engine

#include "engine/math/Vector3.h"

namespace engine {
// Needs the complete Vector3, so it cannot move up into the class body.
constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
}  // namespace engine
