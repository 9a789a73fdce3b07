/*
 * Copies a rectangle's anchors, position, size delta and pivot between a transform and a record.
 */
#include "src/menu/UIRectChanger.h"

namespace quillora {

RectTransformParams UIRectChanger::GetRectTransformParams(engine::RectTransform* r) {
  // Both go into one Rect: position (10, 20) and size delta (100, 50) become x 10, y 20, width
  // 100, height 50.
  const engine::Vector2 pos = r->anchoredPosition(), size = r->sizeDelta();
  return {r->anchorMax(), r->anchorMin(), engine::Rect(pos.x, pos.y, size.x, size.y), r->pivot()};
}

void UIRectChanger::SetRectTransformParams(engine::RectTransform* r, const RectTransformParams& p) {
  r->setAnchorMax(p.anchorMax);
  r->setAnchorMin(p.anchorMin);
  r->setAnchoredPosition({p.rect.x, p.rect.y});
  r->setSizeDelta({p.rect.width, p.rect.height});
  r->setPivot(p.pivot);
}

}  // namespace quillora
