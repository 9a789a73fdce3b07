#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/CanvasScaler.h"
#include "src/common/IScreenRotaionListener.h"

namespace quillora {

// Holds canvas-scaler values per orientation, filled from the scaler at set-up. A rotation applies none of them.
class UIScaler : public engine::Behaviour, public IScreenRotaionListener {
 public:
  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Vector2 referenceResolution;
  float weightInPortrait = 0;
  float weightInLandscape = 0;

  // Set-up step (scene building only).
  void Reset();
  void OnScreenRotated(engine::ScreenOrientation, engine::ScreenOrientation) override {}
};

}  // namespace quillora
