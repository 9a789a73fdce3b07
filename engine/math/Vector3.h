/*
 * Defines the float vector used for positions and directions, with its operators and small helpers
 * inline and the longer algorithms only declared. Most operations return a new vector; the
 * compound assignments, Set, Normalize and the mutable index change the object in place. Lengths
 * all build on sqrMagnitude, and == compares with a tolerance while Equals is exact. The integer
 * variant converts implicitly to the float one.
 */
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

// A declaration is enough for the reference parameter below; the constructor that reads the
// members is defined at the end, once Vector2 is complete.
struct Vector2;

// Left-handed: +X right, +Y up, +Z forward.
struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0) {}
  // z = 0.
  constexpr Vector3(const Vector2& v);

  // Only declared here, because the struct is still incomplete inside its own body; the constexpr
  // definitions follow it.
  static const Vector3 zero, one, up, down, forward, back, right, left, positiveInfinity, negativeInfinity;

  // There is no range check: every index other than 0 and 1 selects z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  // Saves the square root, so prefer it for comparing lengths; compare against a squared limit, as
  // ClampMagnitude does.
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Zero below the 1e-5 length cut-off.
  Vector3 normalized() const {
    float m = magnitude();
    // The cut-off also keeps a zero vector from being divided by its own length, so callers get a
    // zero vector and not NaN.
    return m > 1e-5f ? Vector3(x / m, y / m, z / m) : Vector3();
  }
  void Normalize() { *this = normalized(); }
  void Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
  }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Vector3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  // Approximate equality (squared distance below 1e-10), as engines compare vectors.
  bool operator==(const Vector3& o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
  // Shares the tolerance of ==, so vectors 0.000009 apart do not count as different. A NaN
  // component makes == false and this true.
  bool operator!=(const Vector3& o) const { return !(*this == o); }
  // Exact component equality.
  bool Equals(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

  static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Component formula; Cross(up, forward) == right in these coordinates.
  static Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static float Magnitude(const Vector3& v) { return v.magnitude(); }
  static float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
  static Vector3 Normalize(const Vector3& v) { return v.normalized(); }
  // Clamping t keeps the result on the segment from a to b; LerpUnclamped extrapolates, so t = 2
  // goes as far again beyond b.
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Works per component, so the result can be a corner that is neither input: (1, 5, 0) and (3, 2,
  // 0) give (1, 2, 0).
  static Vector3 Min(const Vector3& a, const Vector3& b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  }
  static Vector3 Max(const Vector3& a, const Vector3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  }
  // Unsigned angle in degrees, [0, 180]; 0 when either vector is (near) zero.
  static float Angle(const Vector3& from, const Vector3& to);
  // Angle in degrees, signed by the side of `axis` the rotation goes round.
  static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis);
  // Zero for a (near) zero onNormal.
  static Vector3 Project(const Vector3& v, const Vector3& onNormal);
  // planeNormal need not have unit length, since the projection divides by its squared length; a
  // near zero normal returns v unchanged.
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
  // Expects a unit normal, as nothing here divides by its length. For (1, -1, 0) against up the
  // dot product is -1, which gives (1, 1, 0).
  static Vector3 Reflect(const Vector3& dir, const Vector3& normal) { return dir - normal * (2.0f * Dot(normal, dir)); }
  static Vector3 ClampMagnitude(const Vector3& v, float maxLength);
  static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
  // Spherical interpolation of directions and lengths.
  static Vector3 Slerp(const Vector3& a, const Vector3& b, float t);
  static Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
  // currentVelocity is both read and written: keep one variable per smoothed value and pass it
  // back on the next call.
  static Vector3 SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime);
};

constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

// Being constexpr, these are initialized at compile time, so other static initializers can use
// them in any order; inline lets every including source share one definition.
inline constexpr Vector3 Vector3::zero{0, 0, 0};
inline constexpr Vector3 Vector3::one{1, 1, 1};
inline constexpr Vector3 Vector3::up{0, 1, 0};
inline constexpr Vector3 Vector3::down{0, -1, 0};
inline constexpr Vector3 Vector3::forward{0, 0, 1};
inline constexpr Vector3 Vector3::back{0, 0, -1};
inline constexpr Vector3 Vector3::right{1, 0, 0};
inline constexpr Vector3 Vector3::left{-1, 0, 0};
// Infinity minus infinity is NaN, so == is false even between two copies of this value; Equals
// gives true.
inline constexpr Vector3 Vector3::positiveInfinity{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
inline constexpr Vector3 Vector3::negativeInfinity{-Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};

struct Vector3Int {
  int x = 0, y = 0, z = 0;
  constexpr Vector3Int() = default;
  constexpr Vector3Int(int x_, int y_, int z_) : x(x_), y(y_), z(z_) {}
  // Exact, unlike the tolerant == of Vector3.
  constexpr bool operator==(const Vector3Int&) const = default;
  // A float holds integers exactly only up to 2^24, so larger components may be rounded.
  constexpr operator Vector3() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
};

}  // namespace engine

#include "engine/math/Vector2.h"

namespace engine {
constexpr Vector3::Vector3(const Vector2& v) : x(v.x), y(v.y), z(0) {}
}  // namespace engine
