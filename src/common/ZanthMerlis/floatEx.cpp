/*
 * Wraps an angle by shifting it by pi and removing whole turns: 4 comes back as about -2.283.
 */
#include "src/common/ZanthMerlis/floatEx.h"

#include <algorithm>
#include <cmath>

namespace ZanthMerlis::util {

float floatEx::NormalizeAngle(float f) {
  constexpr float pi = 3.1415927f;
  constexpr float twoPi = 6.2831855f;
  const float shifted = f + pi;
  float r = shifted - std::floor(shifted / twoPi) * twoPi;
  r = std::clamp(r, 0.0f, twoPi);
  return r - pi;
}

}  // namespace ZanthMerlis::util
