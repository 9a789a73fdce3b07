/*
 * Resizes the object's rectangle along each axis from its measured layout size; a changed mode
 * only requests a rebuild, and the layout calls back into Fit.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ContentSizeFitter::setHorizontalFit(FitMode m) {
  if (horizontalFit_ == m) return;
  horizontalFit_ = m;
  SetDirty();
}

void ContentSizeFitter::setVerticalFit(FitMode m) {
  if (verticalFit_ == m) return;
  verticalFit_ = m;
  SetDirty();
}

void ContentSizeFitter::SetDirty() {
  // Before the component is awake, a changed mode is stored but requests no rebuild.
  if (gameObject() && isAwake()) LayoutRebuilder::MarkLayoutForRebuild(RectTransform::Ensure(gameObject()));
}

void ContentSizeFitter::Fit(int axis) {
  FitMode m = axis == 0 ? horizontalFit_ : verticalFit_;
  // An unconstrained axis keeps whatever size it has.
  if (m == FitMode::Unconstrained) return;
  RectTransform* r = RectTransform::Ensure(gameObject());
  float size = m == FitMode::MinSize ? LayoutUtility::GetMinSize(r, axis) : LayoutUtility::GetPreferredSize(r, axis);
  r->SetSizeWithCurrentAnchors(static_cast<RectTransformAxis>(axis), size);
}

}  // namespace engine
