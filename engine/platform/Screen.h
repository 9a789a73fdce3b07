#pragma once

#include "engine/math/Rect.h"

namespace engine {

// The engine's orientation values. AutoRotation is only ever a request, never the current orientation.
enum class ScreenOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

struct Resolution {
  int width = 0;
  int height = 0;
  int refreshRate = 60;
  bool operator==(const Resolution&) const = default;
};

// The screen as the app sees it. Main thread.
//
// Two modes for the driver side:
// - desktop (the default): the window's size decides the device orientation, portrait when taller than
//   wide; the size is whatever the window is;
// - device (SetOrientationFollowsSize(false), the simulated phone): the device orientation is scripted, and
//   the width and height swap whenever the current orientation turns between portrait and landscape.
// The current orientation is the requested one when a fixed orientation is requested; under AutoRotation
// it follows the device orientation whenever that one's auto-rotation flag allows it, and otherwise stays.
class Screen {
 public:
  static int width();
  static int height();
  // Dots per inch; 0 when unknown.
  static float dpi();
  static Resolution currentResolution();

  static ScreenOrientation orientation();
  // A fixed orientation is applied at once; AutoRotation hands the choice to the device and the flags;
  // Unknown is ignored.
  static void setOrientation(ScreenOrientation requested);
  static ScreenOrientation requestedOrientation();

  static bool autorotateToPortrait();
  static void setAutorotateToPortrait(bool allowed);
  static bool autorotateToPortraitUpsideDown();
  static void setAutorotateToPortraitUpsideDown(bool allowed);
  static bool autorotateToLandscapeLeft();
  static void setAutorotateToLandscapeLeft(bool allowed);
  static bool autorotateToLandscapeRight();
  static void setAutorotateToLandscapeRight(bool allowed);

  // In pixels, origin bottom left; the whole screen unless the driver set one.
  static Rect safeArea();

  // Same value as Application::sleepTimeout (the phone engine keeps it on the screen).
  static int sleepTimeout();
  static void setSleepTimeout(int value);

  // ---- driver side: window, simulated device, tests ----
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);
  static void SetRefreshRate(int hz);
  // The physical orientation of the device (device mode; in desktop mode the next SetSize overrides it).
  static void SetDeviceOrientation(ScreenOrientation orientation);
  static ScreenOrientation deviceOrientation();
  static void SetOrientationFollowsSize(bool follows);
  static void SetSafeArea(const Rect& area);
  static void ClearSafeArea();
  // A 1080 x 1920 portrait desktop screen, dpi 0, AutoRotation with every flag on, full safe area.
  static void Reset();
};

}  // namespace engine
