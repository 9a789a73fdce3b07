/*
 * Builds a vector from another's x and a given y.
 */
#pragma once

#include "engine/math/Vector2.h"

namespace ZanthMerlis::util {

class Vector2Extension {
 public:
  // (v.x, y).
  static engine::Vector2 ResetY(const engine::Vector2& v, float y) { return {v.x, y}; }
};

}  // namespace ZanthMerlis::util
