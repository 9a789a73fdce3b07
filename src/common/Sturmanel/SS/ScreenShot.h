#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace Sturmanel::SS {

// Hotkey screenshots for development. Left Shift + S: a capture into `captureFolder`; Left Shift + G (or
// TakeScreenShotWithAlpha): the screen with its alpha into the data folder's sibling "ScreenShots". Both are
// read at the end of the frame and named by the local time as "yyyy-MM-dd_HH-mm-ss.png".
class ScreenShot : public engine::Behaviour {
 public:
  // The capture's folder; empty: the working directory.
  std::string captureFolder;

  void TakeScreenShotWithAlpha();
  void Update() override;

  // "yyyy-MM-dd_HH-mm-ss" of the local time now.
  static std::string TimeStamp();
  // Where Left Shift + G writes: persistentDataPath + "/../ScreenShots/".
  static std::string AlphaFolder();
};

}  // namespace Sturmanel::SS
