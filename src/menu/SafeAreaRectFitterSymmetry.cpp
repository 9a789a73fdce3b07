/*
 * Keeps a rectangle centred on the screen while staying inside the safe area; the static overload
 * does the work for a given object, and the member passes its own.
 */
#include "src/menu/SafeAreaRectFitterSymmetry.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "src/common/ScreenOrientationUtil.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::RectTransform;
using engine::Screen;
using engine::Vector2;
using menu_detail::OwnRect;
using menu_detail::ScreenSize;

void SafeAreaRectFitterSymmetry::Fit() { Fit(gameObject()); }

void SafeAreaRectFitterSymmetry::Fit(engine::GameObject* sceneObject) {
  RectTransform* r = OwnRect(sceneObject, "SafeAreaRectFitterSymmetry");
  const Vector2 s = ScreenSize();
  const engine::Rect a = Screen::safeArea();
  r->setSizeDelta({0, 0});
  // Each margin is the larger of the two opposite insets. With a bottom inset of 0.025 and a top
  // inset of 0.075, my is 0.075 and the rectangle runs from 0.075 to 0.925.
  const float mx = std::max(a.x / s.x, 1 - (a.x + a.width) / s.x);
  const float my = std::max(a.y / s.y, 1 - (a.y + a.height) / s.y);
  r->setAnchorMax({1 - mx, 1 - my});
  r->setAnchorMin({mx, my});
}

}  // namespace quillora
