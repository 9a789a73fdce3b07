/*
 * Resizes a rectangle to hold a width ÷ height ratio. The setters and SetDirty only request a
 * layout rebuild; the resizing itself happens in UpdateRect.
 */
#include "engine/ui/AspectRatioFitter.h"

#include <algorithm>

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void AspectRatioFitter::setAspectMode(AspectMode m) {
  if (aspectMode_ == m) return;
  aspectMode_ = m;
  SetDirty();
}

void AspectRatioFitter::setAspectRatio(float r) {
  // The lower bound keeps the divisions in UpdateRect away from zero.
  r = std::clamp(r, 0.001f, 1000.0f);
  if (aspectRatio_ == r) return;
  aspectRatio_ = r;
  SetDirty();
}

void AspectRatioFitter::SetDirty() {
  if (gameObject() && isAwake()) LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Ensure(gameObject()));
}

void AspectRatioFitter::UpdateRect() {
  if (!isActiveAndEnabled()) return;
  RectTransform* r = RectTransform::Ensure(gameObject());
  switch (aspectMode_) {
    case AspectMode::None: return;
    case AspectMode::WidthControlsHeight:
      r->SetSizeWithCurrentAnchors(RectTransformAxis::Vertical, r->rect().width / aspectRatio_);
      return;
    case AspectMode::HeightControlsWidth:
      r->SetSizeWithCurrentAnchors(RectTransformAxis::Horizontal, r->rect().height * aspectRatio_);
      return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      RectTransform* p = r->parentRect();
      Vector2 ps = p ? p->rect().size() : Vector2{};
      Vector2 size{ps.y * aspectRatio_, ps.y};
      bool tooWide = size.x > ps.x;
      // Starts from the parent's full height. Parent 400×300 at ratio 2 gives 600×300, too wide:
      // fitting switches to 400×200, enveloping keeps 600×300.
      if ((aspectMode_ == AspectMode::FitInParent) == tooWide) size = {ps.x, ps.x / aspectRatio_};
      r->setAnchorMin({0, 0});
      r->setAnchorMax({1, 1});
      r->setAnchoredPosition({0, 0});
      // With stretched anchors the size delta is relative to the parent: 400×200 in 400×300 gives
      // (0, -100).
      r->setSizeDelta(size - ps);
      return;
    }
  }
}

}  // namespace engine
