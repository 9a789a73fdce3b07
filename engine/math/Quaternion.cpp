/*
 * Builds, converts and blends rotations stored as quaternions. Constructors from axes, angles or
 * directions return unit quaternions, and degenerate input mostly falls back to identity. Since q
 * and -q are the same rotation, the blending and measuring functions choose signs so that the
 * shorter way is used. Angles enter and leave in degrees.
 */
#include "engine/math/Quaternion.h"

#include <cmath>

namespace engine {
namespace {

// Rotation whose columns are the (orthonormal) axes x, y, z.
Quaternion FromAxes(const Vector3& x, const Vector3& y, const Vector3& z) {
  double m00 = x.x, m01 = y.x, m02 = z.x;
  double m10 = x.y, m11 = y.y, m12 = z.y;
  double m20 = x.z, m21 = y.z, m22 = z.z;
  // The trace equals 4w² - 1. The branches pick a component that is large enough to divide by, so
  // s, four times that component, stays well away from zero. For identity the trace is 3, s is 4
  // and qw is 1.
  double trace = m00 + m11 + m22;
  double qx, qy, qz, qw;
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2.0;
    qw = 0.25 * s;
    qx = (m21 - m12) / s;
    qy = (m02 - m20) / s;
    qz = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    qw = (m21 - m12) / s;
    qx = 0.25 * s;
    qy = (m01 + m10) / s;
    qz = (m02 + m20) / s;
  } else if (m11 > m22) {
    double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    qw = (m02 - m20) / s;
    qx = (m01 + m10) / s;
    qy = 0.25 * s;
    qz = (m12 + m21) / s;
  } else {
    double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
    qw = (m10 - m01) / s;
    qx = (m02 + m20) / s;
    qy = (m12 + m21) / s;
    qz = 0.25 * s;
  }
  return Quaternion::Normalize(
      Quaternion(static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), static_cast<float>(qw)));
}

float WrapDegrees(double d) {
  d = std::fmod(d, 360.0);
  if (d < 0) d += 360.0;
  float f = static_cast<float>(d);
  // A tiny negative angle plus 360 can round up to 360 as a float; returning 0 keeps the range [0,
  // 360).
  return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quaternion Quaternion::Normalize(const Quaternion& q) {
  float m = std::sqrt(Dot(q, q));
  // Zero-length, infinite and NaN input all end up as identity.
  if (m < 1e-5f || !std::isfinite(m)) return identity;
  return {q.x / m, q.y / m, q.z / m, q.w / m};
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  float n = Dot(q, q);
  if (n < 1e-12f) return identity;
  // Dividing the conjugate by the squared length makes this a true inverse for non-unit
  // quaternions too.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
  Vector3 a = axis.normalized();
  if (a.sqrMagnitude() == 0) return identity;
  // Quaternions store half the angle: 90 degrees about up gives about (0, 0.707, 0, 0.707).
  float half = angle * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  Quaternion q = Normalize(*this);
  // Flipping to w >= 0 keeps the angle in 0..180, so 270 degrees about up reads back as 90 about
  // down.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  angle = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
  axis = s > 1e-7f ? Vector3(q.x / s, q.y / s, q.z / s) : Vector3::right;
}

Quaternion Quaternion::Euler(float x, float y, float z) {
  // q = qy * qx * qz: z applied first, then x, then y.
  double hx = x * Mathf::Deg2Rad * 0.5, hy = y * Mathf::Deg2Rad * 0.5, hz = z * Mathf::Deg2Rad * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx), sy = std::sin(hy), cy = std::cos(hy), sz = std::sin(hz),
         cz = std::cos(hz);
  return {static_cast<float>(cy * sx * cz + sy * cx * sz), static_cast<float>(sy * cx * cz - cy * sx * sz),
          static_cast<float>(cy * cx * sz - sy * sx * cz), static_cast<float>(cy * cx * cz + sy * sx * sz)};
}

Vector3 Quaternion::eulerAngles() const {
  Quaternion q = Normalize(*this);
  double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
  // Needed elements of the rotation matrix R = Ry * Rx * Rz.
  double m12 = 2 * (qy * qz - qx * qw);
  double m02 = 2 * (qx * qz + qy * qw), m22 = 1 - 2 * (qx * qx + qy * qy);
  double m10 = 2 * (qx * qy + qz * qw), m11 = 1 - 2 * (qx * qx + qz * qz);
  double m20 = 2 * (qx * qz - qy * qw), m00 = 1 - 2 * (qy * qy + qz * qz);
  double sx = -m12;
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  if (sx > 1) sx = 1;
  if (sx < -1) sx = -1;
  double ex = std::asin(sx), ey, ez;
  // Near a pitch of 90 degrees both arguments of each atan2 in this branch shrink toward zero, and
  // y and z can no longer be told apart.
  if (std::fabs(sx) < 0.99999) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: put everything into y.
    ez = 0;
    // With z set to 0, m20 is -sin(y) and m00 is cos(y). Angles of (90, 30, 10) come back as about
    // (90, 20, 0), the same rotation.
    ey = std::atan2(-m20, m00);
  }
  constexpr double r2d = 180.0 / 3.14159265358979323846;
  // Angles are reported in [0, 360), so a pitch of -30 reads as 330.
  return {WrapDegrees(ex * r2d), WrapDegrees(ey * r2d), WrapDegrees(ez * r2d)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 z = forward.normalized();
  if (z.sqrMagnitude() == 0) return identity;
  Vector3 x = Vector3::Cross(up, z);
  float xm = x.magnitude();
  // When forward is parallel to up, or up is zero, no side axis exists. The shortest turn from +Z
  // is used and roll is left to it.
  if (xm < 1e-6f || !std::isfinite(xm)) return FromToRotation(Vector3::forward, z);
  x = x / xm;
  // Recomputing y makes the axes orthonormal even when up was not perpendicular to forward.
  Vector3 y = Vector3::Cross(z, x);
  return FromAxes(x, y, z);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity;
  float d = Vector3::Dot(a, b);
  // For opposite directions the cross product and 1 + d both vanish, so the general formula below
  // would have nothing to normalize.
  if (d < -1.0f + 1e-6f) {
    // Half turn about any axis perpendicular to a.
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    // The first cross product is zero when a lies along the x axis, so up is used instead.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
    axis.Normalize();
    return {axis.x, axis.y, axis.z, 0};
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product and 1 + dot are proportional to the half-angle sine and cosine, so
  // normalizing gives the rotation without trigonometry. At 90 degrees both have length 1 and
  // become 0.707.
  return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& bIn, float t) {
  Quaternion b = bIn;
  float cosom = Dot(a, b);
  // Negating b keeps its rotation but makes the blend take the shorter arc.
  if (cosom < 0) {
    cosom = -cosom;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float k0, k1;
  // For nearly equal rotations sin(omega) approaches zero, so plain linear weights replace the
  // division.
  if (cosom > 0.9999f) {
    k0 = 1.0f - t;
    k1 = t;
  } else {
    float omega = std::acos(Mathf::Min(cosom, 1.0f));
    float sinom = std::sin(omega);
    k0 = std::sin((1.0f - t) * omega) / sinom;
    k1 = std::sin(t * omega) / sinom;
  }
  return Normalize({a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1});
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  // Same shorter-arc choice as in SlerpUnclamped, made by flipping b's sign.
  float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
  float u = 1.0f - t;
  return Normalize({a.x * u + b.x * t * s, a.y * u + b.y * t * s, a.z * u + b.z * t * s, a.w * u + b.w * t * s});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // atan2 form keeps small angles exact.
  Quaternion d = Inverse(Normalize(a)) * Normalize(b);
  float v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Taking |w| treats q and -q alike, so the result stays within 0..180.
  return 2.0f * std::atan2(v, std::fabs(d.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
  float angle = Angle(from, to);
  // Avoids dividing by zero below. For rotations 90 degrees apart and a step of 30, t is 1/3; a
  // step beyond the angle is capped at 1 and lands on the goal.
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

}  // namespace engine
