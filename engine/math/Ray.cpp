/*
 * Solves the plane equation for the ray parameter, treating a ray within 1e-12 of parallel as a
 * miss.
 */
#include "engine/math/Ray.h"

#include <cmath>

namespace engine {

bool Plane::Raycast(const Ray& ray, float& enter) const {
  float vdot = Vector3::Dot(ray.direction, normal);
  float ndot = -Vector3::Dot(ray.origin, normal) - distance;
  if (std::fabs(vdot) < 1e-12f) {
    enter = 0;
    return false;
  }
  enter = ndot / vdot;
  // An origin on the plane gives enter 0, a miss.
  return enter > 0;
}

}  // namespace engine
