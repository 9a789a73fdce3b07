#pragma once

#include "engine/platform/Screen.h"

namespace quillora {

// Told by the ScreenOrientationManager above it when the screen orientation changes.
class IScreenRotaionListener {
 public:
  virtual ~IScreenRotaionListener() = default;
  virtual void OnScreenRotated(engine::ScreenOrientation currentOrientation,
                               engine::ScreenOrientation lastOrientation) = 0;
};

}  // namespace quillora
