/*
 * Computes the vector operations that need square roots, trigonometry or a guard against tiny
 * lengths. The functions keep no state of their own; SmoothDamp carries its speed from call to
 * call in the caller's currentVelocity. Slerp clamps t and hands over to SlerpUnclamped, and
 * SignedAngle puts a sign on the result of Angle.
 */
#include "engine/math/Vector3.h"

namespace engine {

float Vector3::Angle(const Vector3& from, const Vector3& to) {
  float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
  if (denom < 1e-15f) return 0.0f;
  // Rounding can push the cosine just past 1, where acos gives NaN, hence the clamp.
  return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  // Right to up gives +90 about forward and -90 about back; parallel or opposite vectors have a
  // zero cross product and count as positive.
  float sign = Dot(axis, Cross(from, to)) >= 0 ? 1.0f : -1.0f;
  return Angle(from, to) * sign;
}

Vector3 Vector3::Project(const Vector3& v, const Vector3& onNormal) {
  float sq = onNormal.sqrMagnitude();
  if (sq < Mathf::Epsilon || sq < 1e-12f) return zero;
  return onNormal * (Dot(v, onNormal) / sq);
}

Vector3 Vector3::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  float sq = planeNormal.sqrMagnitude();
  if (sq < 1e-12f) return v;
  return v - planeNormal * (Dot(v, planeNormal) / sq);
}

Vector3 Vector3::ClampMagnitude(const Vector3& v, float maxLength) {
  float sq = v.sqrMagnitude();
  if (sq > maxLength * maxLength) return v * (maxLength / std::sqrt(sq));
  return v;
}

Vector3 Vector3::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  Vector3 d = target - current;
  float dist = d.magnitude();
  // A distance of 0 must leave here because of the division below; a negative delta skips the snap
  // and moves away from target.
  if (dist == 0 || (maxDistanceDelta >= 0 && dist <= maxDistanceDelta)) return target;
  return current + d * (maxDistanceDelta / dist);
}

Vector3 Vector3::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) {
  float la = a.magnitude(), lb = b.magnitude();
  if (la < 1e-5f || lb < 1e-5f) return LerpUnclamped(a, b, t);
  Vector3 na = a / la, nb = b / lb;
  float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
  float theta = std::acos(dot);
  float length = la + (lb - la) * t;
  if (theta < 1e-5f) return LerpUnclamped(na, nb, t).normalized() * length;
  Vector3 axis;
  if (dot < -1.0f + 1e-6f) {
    // Opposite: go round any perpendicular.
    axis = Cross(na, std::fabs(na.x) < 0.9f ? right : up).normalized();
    Vector3 perp = Cross(axis, na);
    return (na * std::cos(theta * t) + perp * std::sin(theta * t)) * length;
  }
  // The part of nb perpendicular to na, so that na and rel span the plane of the arc.
  Vector3 rel = (nb - na * dot).normalized();
  return (na * std::cos(theta * t) + rel * std::sin(theta * t)) * length;
}

Vector3 Vector3::Slerp(const Vector3& a, const Vector3& b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::SmoothDamp(const Vector3& current, const Vector3& target, Vector3& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  // Approximates exp(-x) without calling it: smoothTime 1 and deltaTime 0.1 give x = 0.2 and e =
  // 0.819.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  Vector3 goal = current - change;
  Vector3 temp = (currentVelocity + change * omega) * deltaTime;
  currentVelocity = (currentVelocity - temp * omega) * e;
  Vector3 output = goal + (change + temp) * e;
  // A step past the target lands on it and drops the velocity, so the motion does not swing back.
  if (Dot(target - current, output - target) > 0) {
    output = target;
    currentVelocity = zero;
  }
  return output;
}

}  // namespace engine
