/*
 * Reduces a run of floats to a single figure, its middle value or its spread, without changing the
 * input or keeping any state between calls.
 */
#include "src/arview/LINQExtension.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace quillora {

float LINQExtension::Median(std::span<const float> source) {
  if (source.empty()) throw std::logic_error("Cannot compute median for an empty set.");
  std::vector<float> sorted(source.begin(), source.end());
  std::stable_sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  if (n % 2 == 1) return sorted[n / 2];
  // Adding in double keeps two large floats from overflowing. For 1, 2, 4, 9 the indices are 1 and
  // 2, giving 3.
  return static_cast<float>((static_cast<double>(sorted[n / 2 - 1]) + static_cast<double>(sorted[n / 2])) / 2.0);
}

float LINQExtension::Variance(std::span<const float> source) {
  if (source.empty()) return std::numeric_limits<float>::quiet_NaN();
  double sum = 0.0;
  for (float v : source) sum += v;
  // The mean is rounded to float before the deviations are taken, so the last digits can differ
  // from an all-double calculation.
  const double mean = static_cast<double>(static_cast<float>(sum / static_cast<double>(source.size())));
  double squares = 0.0;
  for (float v : source) {
    const double d = static_cast<double>(v) - mean;
    squares += d * d;
  }
  return static_cast<float>(squares / static_cast<double>(source.size()));
}

float LINQExtension::StandardDeviation(std::span<const float> source) { return std::sqrt(Variance(source)); }

}  // namespace quillora
