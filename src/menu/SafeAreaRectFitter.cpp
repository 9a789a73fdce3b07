#include "src/menu/SafeAreaRectFitter.h"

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

void SafeAreaRectFitter::Fit() {
  RectTransform* r = OwnRect(gameObject(), "SafeAreaRectFitter");
  const Vector2 s = ScreenSize();
  const engine::Rect a = Screen::safeArea();
  r->setSizeDelta({0, 0});
  r->setAnchorMax({(a.x + a.width) / s.x, (a.y + a.height) / s.y});
  r->setAnchorMin({a.x / s.x, a.y / s.y});
}
