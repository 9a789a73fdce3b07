#pragma once

#include <cstddef>
#include <vector>

namespace tumi_r {

class ArrayExtensions {
 public:
  // The action on each element, in index order.
  template <class T, class Action>
  static void ForEach(const std::vector<T>& array, Action&& action) {
    for (std::size_t i = 0; i < array.size(); ++i) action(array[i]);
  }
};

}  // namespace tumi_r
