#pragma once

#include <span>

namespace quillora {

// Statistics over a sequence of floats. Sums and means run in double precision and are rounded to float.
class LINQExtension {
 public:
  // Sorted ascending: the middle value for an odd count, the mean of the two middle ones for an even count.
  // Throws std::logic_error "Cannot compute median for an empty set." for an empty sequence.
  static float Median(std::span<const float> source);
  // Population variance (divided by the count). NaN for an empty sequence.
  static float Variance(std::span<const float> source);
  static float StandardDeviation(std::span<const float> source);
};

}  // namespace quillora
