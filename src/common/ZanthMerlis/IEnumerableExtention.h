#pragma once

#include <iterator>
#include <stdexcept>

namespace ZanthMerlis {

class IEnumerableExtention {
 public:
  // The first element of the sequence; throws std::out_of_range when it is empty.
  template <class Range>
  static auto asSingle(Range&& enumerable) {
    auto it = std::begin(enumerable);
    if (it == std::end(enumerable)) throw std::out_of_range("Sequence contains no elements");
    return *it;
  }
};

}  // namespace ZanthMerlis
