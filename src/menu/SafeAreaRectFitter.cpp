/*
 * Stretches its own rectangle over the safe area by turning the area's pixel edges into anchor
 * fractions of the screen.
 */
#include "src/menu/SafeAreaRectFitter.h"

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

void SafeAreaRectFitter::Fit() {
  RectTransform* r = OwnRect(gameObject(), "SafeAreaRectFitter");
  const Vector2 s = ScreenSize();
  const engine::Rect a = Screen::safeArea();
  // With no extra size, the anchors alone set the extent. On a 1000 by 2000 screen, a full-width
  // safe area from y 100 to 1900 gives anchors (0, 0.05) and (1, 0.95).
  r->setSizeDelta({0, 0});
  r->setAnchorMax({(a.x + a.width) / s.x, (a.y + a.height) / s.y});
  r->setAnchorMin({a.x / s.x, a.y / s.y});
}

}  // namespace quillora
