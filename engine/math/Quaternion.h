#pragma once

#include "engine/math/Vector3.h"

namespace engine {

// Rotation quaternion (x, y, z, w). Angles in degrees. `q * v` rotates v; `a * b` applies b first, then a.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static const Quaternion identity;

  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  constexpr Quaternion operator*(const Quaternion& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  Quaternion& operator*=(const Quaternion& b) { return *this = *this * b; }
  Vector3 operator*(const Vector3& v) const {
    // v + 2w(u x v) + 2u x (u x v)
    float tx = 2.0f * (y * v.z - z * v.y), ty = 2.0f * (z * v.x - x * v.z), tz = 2.0f * (x * v.y - y * v.x);
    return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz), v.z + w * tz + (x * ty - y * tx)};
  }
  // True when both describe (nearly) the same rotation.
  bool operator==(const Quaternion& o) const { return Dot(*this, o) > 1.0f - 1e-6f; }
  bool operator!=(const Quaternion& o) const { return !(*this == o); }
  bool Equals(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

  // Euler angles in degrees, each in [0, 360), such that Euler(eulerAngles()) == *this.
  Vector3 eulerAngles() const;
  void setEulerAngles(const Vector3& e) { *this = Euler(e); }
  Quaternion normalized() const { return Normalize(*this); }
  void Normalize() { *this = Normalize(*this); }
  void Set(float nx, float ny, float nz, float nw) {
    x = nx;
    y = ny;
    z = nz;
    w = nw;
  }
  // Angle in degrees and unit axis; axis is +X for the identity.
  void ToAngleAxis(float& angle, Vector3& axis) const;
  void SetLookRotation(const Vector3& view, const Vector3& up = Vector3::up) { *this = LookRotation(view, up); }
  void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }

  static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Identity for a (near) zero quaternion.
  static Quaternion Normalize(const Quaternion& q);
  static Quaternion Inverse(const Quaternion& q);
  // Rotation of `angle` degrees about `axis` (normalised here; identity for a zero axis).
  static Quaternion AngleAxis(float angle, const Vector3& axis);
  // Z first, then X, then Y (degrees).
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible. Always finite: a zero forward
  // gives the identity; a forward parallel to up turns +Z onto forward by the shortest arc.
  static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up);
  // Shortest-arc rotation taking the direction of `from` to that of `to`.
  static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
  static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Normalised linear interpolation along the shorter way.
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Angle in degrees between two rotations, [0, 180].
  static float Angle(const Quaternion& a, const Quaternion& b);
  static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
};

inline constexpr Quaternion Quaternion::identity{0, 0, 0, 1};

}  // namespace engine
