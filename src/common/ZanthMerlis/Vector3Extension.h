#pragma once

#include <cmath>

#include "engine/math/Vector3.h"

namespace ZanthMerlis::util {

class Vector3Extension {
 public:
  // (v.x, y, v.z).
  static engine::Vector3 ResetY(const engine::Vector3& v, float y) { return {v.x, y, v.z}; }
  // The direction's angle in the XZ plane, atan2(z, x), in radians.
  static float Atan2XZ(const engine::Vector3& v) { return std::atan2(v.z, v.x); }
};

}  // namespace ZanthMerlis::util
