/*
 * Fills the stored values from a canvas scaler found by a parent lookup.
 */
#include "src/menu/UIScaler.h"

#include <stdexcept>
#include <string>

#include "engine/platform/Screen.h"
#include "engine/ui/RectTransform.h"
#include "src/common/ScreenOrientationUtil.h"

namespace quillora {

using engine::RectTransform;
using engine::Screen;
using engine::Vector2;

void UIScaler::Reset() {
  canvasScaler = GetComponentInParent<engine::CanvasScaler>(true);
  // Without a scaler the values stay as they were; with one, both weights start out equal.
  if (engine::CanvasScaler* s = canvasScaler.get()) {
    referenceResolution = s->referenceResolution;
    weightInPortrait = s->matchWidthOrHeight;
    weightInLandscape = s->matchWidthOrHeight;
  }
}

}  // namespace quillora
