#pragma once

#include <memory>

namespace engine {

// Inner padding of a layout group, in canvas units.
class RectOffset {
 public:
  RectOffset() = default;
  RectOffset(int l, int r, int t, int b) : left(l), right(r), top(t), bottom(b) {}
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  bool operator==(const RectOffset&) const = default;
};

}  // namespace engine
