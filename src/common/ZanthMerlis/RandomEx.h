#pragma once

#include <iterator>
#include <stdexcept>

#include "engine/core/Random.h"

namespace ZanthMerlis {

class RandomEx {
 public:
  // One element drawn uniformly with the engine's Random (replaceable and seedable in tests);
  // throws std::out_of_range for an empty sequence.
  template <class Range>
  static auto Sample(const Range& samples) {
    const auto count = std::distance(std::begin(samples), std::end(samples));
    if (count <= 0) throw std::out_of_range("Sample of an empty sequence");
    const int index = engine::Random::Range(0, static_cast<int>(count));
    auto it = std::begin(samples);
    std::advance(it, index);
    return *it;
  }
};

}  // namespace ZanthMerlis
