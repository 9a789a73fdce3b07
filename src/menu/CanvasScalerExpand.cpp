/*
 * Works out a canvas scaler's pixels per unit from the current screen resolution, and from that
 * the physical size of a unit.
 */
#include "src/menu/CanvasScalerExpand.h"

#include <algorithm>

#include "engine/platform/Screen.h"

namespace quillora {

float CanvasScalerExpand::GetScale(const engine::CanvasScaler& s) {
  using Mode = engine::CanvasScaler::ScreenMatchMode;
  if (s.uiScaleMode != engine::CanvasScaler::ScaleMode::ScaleWithScreenSize) return s.scaleFactor;
  const engine::Resolution r = engine::Screen::currentResolution();
  const float W = static_cast<float>(r.width), H = static_cast<float>(r.height);
  const float rx = s.referenceResolution.x, ry = s.referenceResolution.y;
  switch (s.screenMatchMode) {
    case Mode::Expand: return std::min(W / rx, H / ry);
    case Mode::Shrink: return std::max(W / rx, H / ry);
    case Mode::MatchWidthOrHeight:
    default: {
      const float m = s.matchWidthOrHeight;
      // With m = 0.5, a 1920x1080 screen and an 800x600 reference this gives 1500 / 700, about
      // 2.14.
      return (m * H + (1 - m) * W) / (m * ry + (1 - m) * rx);
    }
  }
}

float CanvasScalerExpand::GetPhysicalScaleCM(const engine::CanvasScaler& s) {
  const float dpi = engine::Screen::dpi();
  if (dpi <= 0) return 0;
  // Pixels per unit over pixels per inch gives inches; a scale of 2 at 254 dpi is 0.02 cm.
  return GetScale(s) / dpi * 2.54f;
}

}  // namespace quillora
