#pragma once

#include <functional>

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
//   the width and height swap whenever the current orientation turns between portrait and landscape, and a size
//   set in this mode is taken in either order and turned to the current orientation.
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

  // In pixels, origin bottom left; the whole screen unless the driver set one. In device mode a set safe area
  // turns with the screen.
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
  // Device mode: the area as seen in the current orientation; it is kept and turned with the screen.
  static void SetSafeArea(const Rect& area);
  static void ClearSafeArea();
  // The display that shows the screen (a window or a headless framebuffer): it is told every change of the size,
  // a turn included, before the call that changed it returns, so the screen and what is drawn never disagree.
  // An empty function detaches it. While one is attached, only it and the orientation change the size.
  static void AttachDisplay(std::function<void(int width, int height)> onSizeChanged);
  static bool hasDisplay();
  // A 1080 x 1920 portrait desktop screen, dpi 0, AutoRotation with every flag on, full safe area, no display.
  static void Reset();
};

}  // namespace engine
