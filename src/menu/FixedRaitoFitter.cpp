#include "src/menu/FixedRaitoFitter.h"

#include <stdexcept>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "src/common/ScreenOrientationUtil.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::RectTransform;
using engine::Screen;
using engine::Vector2;
using menu_detail::OwnRect;
using menu_detail::ScreenSize;

namespace {
// A root canvas takes the screen's size only in the frame's layout step, after the rotation was reported in
// Update; sized now, the fit sees the screen as it is.
void FreshenRootCanvas(RectTransform* r) {
  if (engine::Canvas* c = r->GetComponent<engine::Canvas>(); c && c->isActiveAndEnabled() && c->isRootCanvas())
    engine::UISystem::SizeRootCanvas(c);
}
}  // namespace

Vector2 FixedRaitoFitter::GetRectSize(RectTransform* x) {
  FreshenRootCanvas(x);
  RectTransform* parent = x->parentRect();
  if (parent) FreshenRootCanvas(parent);
  if (!parent) {
    const engine::Rect r = x->rect();
    return {r.width, r.height};
  }
  const Vector2 d = parent->anchorMax() - parent->anchorMin();
  const Vector2 p = (d.x * d.x + d.y * d.y) < 1e-10f ? parent->sizeDelta() : GetRectSize(parent);
  const Vector2 span = x->anchorMax() - x->anchorMin();
  return {x->sizeDelta().x + p.x * span.x, x->sizeDelta().y + p.y * span.y};
}

void FixedRaitoFitter::OnScreenRotated(engine::ScreenOrientation current, engine::ScreenOrientation) {
  RectTransform* r = OwnRect(gameObject(), "FixedRaitoFitter");
  RectTransform* parent = r->parentRect();
  if (!parent) throw std::logic_error("FixedRaitoFitter: \"" + name() + "\" has no parent rectangle");
  const Vector2 size = GetRectSize(parent);
  const float w = size.x, h = size.y;
  // Unknown and AutoRotation take the landscape ratio.
  const Vector2 ratio = ScreenOrientationUtil::isPortrait(current) ? windowRaitoPortrait : windowRaitoLandscape;
  const float rx = ratio.x, ry = ratio.y;
  r->setSizeDelta({0, 0});
  float s;
  if (h / w < ry / rx) {
    // Wider than the ratio: a full-height band centred across x.
    const float f = (rx / ry) / (w / h);
    r->setAnchorMin({(1 - f) * 0.5f, 0});
    r->setAnchorMax({(1 + f) * 0.5f, 1});
    s = h / ry;
  } else {
    const float f = (ry / rx) / (h / w);
    r->setAnchorMin({0, (1 - f) * 0.5f});
    r->setAnchorMax({1, (1 + f) * 0.5f});
    s = w / rx;
  }
  if (enableScale) transform()->setLocalScale({s, s, s});
}

}  // namespace quillora
