#pragma once

namespace ZanthMerlis::util {

class floatEx {
 public:
  // An angle in radians wrapped into [-pi, pi), computed in single precision (pi itself gives -pi).
  static float NormalizeAngle(float f);
};

}  // namespace ZanthMerlis::util
