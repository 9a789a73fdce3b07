#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"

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

// The rectangle of the component's own object, which fitters need; a missing one fails the step.
inline engine::RectTransform* OwnRect(const engine::GameObject* g, const char* who) {
  engine::RectTransform* r = g ? engine::RectTransform::Of(g) : nullptr;
  if (!r) throw std::logic_error(std::string(who) + ": no rectangle on \"" + (g ? g->name() : "") + "\"");
  return r;
}

// The screen in pixels, as the safe area is given.
inline engine::Vector2 ScreenSize() {
  const engine::Resolution res = engine::Screen::currentResolution();
  return {static_cast<float>(res.width), static_cast<float>(res.height)};
}

}  // namespace menu_detail
