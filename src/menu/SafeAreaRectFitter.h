#pragma once

#include "engine/core/Behaviour.h"
#include "src/common/IScreenRotaionListener.h"

namespace quillora {

// Fits its rectangle to the screen's safe area on every rotation.
class SafeAreaRectFitter : public engine::Behaviour, public IScreenRotaionListener {
 public:
  void Fit();
  void OnScreenRotated(engine::ScreenOrientation, engine::ScreenOrientation) override { Fit(); }
};

}  // namespace quillora
