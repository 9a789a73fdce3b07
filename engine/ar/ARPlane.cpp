/*
 * Reads the plane's centre and normal from its transform at each call.
 */
#include "engine/ar/ARPlane.h"

#include "engine/core/GameObject.h"

namespace engine {

Vector3 ARPlane::center() const { return transform()->position(); }
Vector3 ARPlane::normal() const { return transform()->up(); }

}  // namespace engine
