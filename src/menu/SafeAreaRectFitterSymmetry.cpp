#include "src/menu/SafeAreaRectFitterSymmetry.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "src/common/ScreenOrientationUtil.h"

using engine::RectTransform;
using engine::Screen;
using engine::Vector2;

namespace {

RectTransform* OwnRect(const engine::GameObject* g, const char* who) {
  RectTransform* r = g ? RectTransform::Of(g) : nullptr;
  if (!r) throw std::logic_error(std::string(who) + ": no rectangle on \"" + (g ? g->name() : "") + "\"");
  return r;
}

Vector2 ScreenSize() {
  const engine::Resolution res = Screen::currentResolution();
  return {static_cast<float>(res.width), static_cast<float>(res.height)};
}

}  // namespace

void SafeAreaRectFitterSymmetry::Fit() { Fit(gameObject()); }

void SafeAreaRectFitterSymmetry::Fit(engine::GameObject* sceneObject) {
  RectTransform* r = OwnRect(sceneObject, "SafeAreaRectFitterSymmetry");
  const Vector2 s = ScreenSize();
  const engine::Rect a = Screen::safeArea();
  r->setSizeDelta({0, 0});
  const float mx = std::max(a.x / s.x, 1 - (a.x + a.width) / s.x);
  const float my = std::max(a.y / s.y, 1 - (a.y + a.height) / s.y);
  r->setAnchorMax({1 - mx, 1 - my});
  r->setAnchorMin({mx, my});
}
