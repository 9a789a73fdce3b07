/*
 * Works out how many target pixels one canvas unit covers. Handle passes the canvas's render size
 * through ComputeScaleFactor, which changes no state, and stores the result on the canvas;
 * disabling puts the factor back to 1.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

float CanvasScaler::ComputeScaleFactor(Vector2 size) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize: return scaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || size.x <= 0 || size.y <= 0) return 1;
      float rw = size.x / referenceResolution.x, rh = size.y / referenceResolution.y;
      switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
          float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
          // Blending logarithms lets halving and doubling cancel: rw 2 and rh 0.5 at m 0.5 give
          // 2^0 = 1, where a plain average would give 1.25.
          return std::pow(2.0f, std::log2(rw) * (1 - m) + std::log2(rh) * m);
        }
        case ScreenMatchMode::Expand: return std::min(rw, rh);
        case ScreenMatchMode::Shrink: return std::max(rw, rh);
      }
      return 1;
    }
    case ScaleMode::ConstantPhysicalSize: {
      float dpi = Screen::dpi() > 0 ? Screen::dpi() : fallbackScreenDPI;
      float pointsPerUnit = 1;
      switch (physicalUnit) {
        case Unit::Centimeters: pointsPerUnit = 72.0f / 2.54f; break;
        case Unit::Millimeters: pointsPerUnit = 72.0f / 25.4f; break;
        case Unit::Inches: pointsPerUnit = 72.0f; break;
        case Unit::Points: pointsPerUnit = 1.0f; break;
        case Unit::Picas: pointsPerUnit = 12.0f; break;
      }
      // At 96 dpi, millimetres give 96 / 72 × 72 / 25.4 ≈ 3.78 pixels per unit.
      return dpi / 72.0f * pointsPerUnit;
    }
  }
  return 1;
}

void CanvasScaler::Handle() {
  Canvas* c = GetComponent<Canvas>();
  if (!c || !c->isRootCanvas()) return;
  float f = ComputeScaleFactor(c->renderSize());
  // A zero, negative or non-finite factor is dropped, so the canvas keeps the one it had.
  if (f > 0 && std::isfinite(f)) c->setScaleFactor(f);
}

void CanvasScaler::OnDisable() {
  if (Canvas* c = GetComponent<Canvas>()) c->setScaleFactor(1);
}

}  // namespace engine
