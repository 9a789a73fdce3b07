/*
 * Checks a frame's claimed size against its bytes.
 */
#include "engine/pose/ImageFrame.h"

namespace engine::pose {

bool ImageFrame::IsConsistent() const {
  if (width_ <= 0 || height_ <= 0 || widthStep_ < width_ * channels()) return false;
  // The last row needs no padding: SRGB 3 x 2 with step 12 needs 12 + 9 = 21.
  const uint64_t needed = static_cast<uint64_t>(widthStep_) * static_cast<uint64_t>(height_ - 1) +
                          static_cast<uint64_t>(width_) * static_cast<uint64_t>(channels());
  return pixels_.size() >= needed;
}

}  // namespace engine::pose
