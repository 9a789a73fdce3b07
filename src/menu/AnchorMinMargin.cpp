/*
 * On a rotation, picks the margin for the new orientation and pulls the rectangle's anchors inside
 * it.
 */
#include "src/menu/AnchorMinMargin.h"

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

void AnchorMinMargin::OnScreenRotated(engine::ScreenOrientation current, engine::ScreenOrientation) {
  RectTransform* r = OwnRect(gameObject(), "AnchorMinMargin");
  // With no size delta, the anchors alone decide the rectangle's size.
  r->setSizeDelta({0, 0});
  // Any other orientation clamps to the current anchors, that is not at all.
  const Margin margin = orientationMarginPair.GetValue(current, Margin{r->anchorMin(), r->anchorMax()});
  const Vector2 mn = r->anchorMin(), mx = r->anchorMax();
  // A minimum of 0 under a margin of 0.1 becomes 0.1, while 0.2 stays. The result is written back,
  // so the next rotation starts from the narrowed anchors.
  r->setAnchorMin({std::max(mn.x, margin.minMargin.x), std::max(mn.y, margin.minMargin.y)});
  r->setAnchorMax({std::min(mx.x, margin.maxMargin.x), std::min(mx.y, margin.maxMargin.y)});
}

}  // namespace quillora
