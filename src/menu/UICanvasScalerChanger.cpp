/*
 * Moves a canvas scaler's settings to and from one record, and in one mode also sizes a rectangle
 * from them.
 */
#include "src/menu/UICanvasScalerChanger.h"

#include "engine/platform/Screen.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using engine::CanvasScaler;

CanvasScalerParam UICanvasScalerChanger::GetObjectPrams(CanvasScaler* scaler) {
  return {scaler->referenceResolution, scaler->screenMatchMode, scaler->matchWidthOrHeight};
}

void UICanvasScalerChanger::SetObjectPrams(CanvasScaler* scaler, const CanvasScalerParam& params) {
  scaler->referenceResolution = params.referenceResolution;
  scaler->screenMatchMode = params.screenMatchMode;
  scaler->matchWidthOrHeight = params.match;
  // In the other modes rectTransform is not read, so it may stay unset.
  if (params.screenMatchMode != CanvasScaler::ScreenMatchMode::MatchWidthOrHeight) return;
  engine::RectTransform* rect = menu_detail::Require(rectTransform, "UICanvasScalerChanger", "rectTransform");
  const engine::Resolution res = engine::Screen::currentResolution();
  const float w = static_cast<float>(res.width), h = static_cast<float>(res.height);
  const float m = params.match;
  const engine::Vector2 ref = params.referenceResolution;
  // A linear blend of the width and height ratios.
  const float s = ((1 - m) * w + m * h) / ((1 - m) * ref.x + m * ref.y);
  // A 1600 x 900 screen with reference 800 x 600 and match 0 gives s = 1600 / 800 = 2 and a size
  // of 800 x 450; match 1 gives s = 1.5 and about 1067 x 600.
  rect->setSizeDelta({w / s, h / s});
}

}  // namespace quillora
