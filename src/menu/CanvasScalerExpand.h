#pragma once

#include "engine/ui/CanvasScaler.h"

namespace quillora {

// The size a canvas scaler gives one canvas unit on the screen.
class CanvasScalerExpand {
 public:
  // Screen pixels per canvas unit. The match-width-or-height mode blends the sizes linearly.
  static float GetScale(const engine::CanvasScaler& canvasScaler);
  // Centimetres per canvas unit (0 when the screen reports no dpi).
  static float GetPhysicalScaleCM(const engine::CanvasScaler& canvasScaler);
};

}  // namespace quillora
