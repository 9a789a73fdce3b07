#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/Ref.h"

namespace menu_detail {

// The scene must have set `ref`; a missing one fails the calling step with a message instead of a crash.
template <class T>
T* Require(const engine::Ref<T>& ref, const char* owner, const char* field) {
  T* p = ref.get();
  if (!p) throw std::logic_error(std::string(owner) + ": " + field + " is not set");
  return p;
}

template <class T>
T* Require(T* p, const char* owner, const char* field) {
  if (!p) throw std::logic_error(std::string(owner) + ": " + field + " is not set");
  return p;
}

}  // namespace menu_detail
