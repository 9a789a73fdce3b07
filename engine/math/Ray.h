#pragma once

#include "engine/math/Vector3.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // normalised on construction
  Ray() = default;
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Plane through the points p with Dot(normal, p) + distance == 0.
struct Plane {
  Vector3 normal = Vector3::up;
  float distance = 0;
  Plane() = default;
  Plane(const Vector3& n, float d) : normal(n.normalized()), distance(d) {}
  Plane(const Vector3& n, const Vector3& point) : normal(n.normalized()), distance(-Vector3::Dot(normal, point)) {}
  float GetDistanceToPoint(const Vector3& p) const { return Vector3::Dot(normal, p) + distance; }
  bool GetSide(const Vector3& p) const { return GetDistanceToPoint(p) > 0; }
  Vector3 ClosestPointOnPlane(const Vector3& p) const { return p - normal * GetDistanceToPoint(p); }
  // Distance along the ray to the plane; false (enter 0) when parallel, false (enter negative) when behind.
  bool Raycast(const Ray& ray, float& enter) const;
};

}  // namespace engine
