/*
 * Models a screen whose orientation comes from an explicit request or, under AutoRotation, from
 * the device's orientation when that one is allowed. Setters store their input in one shared state
 * and those that bear on orientation call Recompute, which picks the candidate and passes it to
 * Apply. With followsSize on, the size decides the device orientation; with it off, a change of
 * orientation may swap the size instead.
 */
#include "engine/platform/Screen.h"

#include <optional>
#include <utility>

#include "engine/platform/Application.h"

namespace engine {
namespace {

bool IsFixed(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown ||
         o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

bool IsPortrait(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

bool IsLandscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

struct ScreenState {
  int width = 1080;
  int height = 1920;
  float dpi = 0;
  int refreshRate = 60;
  ScreenOrientation current = ScreenOrientation::Portrait;
  ScreenOrientation requested = ScreenOrientation::AutoRotation;
  ScreenOrientation device = ScreenOrientation::Portrait;
  // True treats the size as given and derives the orientation from it; false lets Apply turn the
  // size.
  bool followsSize = true;
  bool toPortrait = true;
  bool toPortraitUpsideDown = true;
  bool toLandscapeLeft = true;
  bool toLandscapeRight = true;
  // Empty means the full screen, computed from the current size on each call.
  std::optional<Rect> safeArea;
};

ScreenState& S() {
  static ScreenState state;
  return state;
}

// Looks up the autorotation switches only; an explicit request doesn't pass through here.
bool Allowed(const ScreenState& s, ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::Portrait: return s.toPortrait;
    case ScreenOrientation::PortraitUpsideDown: return s.toPortraitUpsideDown;
    case ScreenOrientation::LandscapeLeft: return s.toLandscapeLeft;
    case ScreenOrientation::LandscapeRight: return s.toLandscapeRight;
    default: return false;
  }
}

// Ignores AutoRotation and a repeated orientation, so the size is swapped at most once per change.
void Apply(ScreenState& s, ScreenOrientation next) {
  if (!IsFixed(next) || next == s.current) return;
  s.current = next;
  // A phone's screen turns with its content: width and height follow the orientation.
  if (!s.followsSize) {
    bool tall = s.height > s.width;
    // Swaps only when the shape disagrees with the orientation: 1080x1920 turned to landscape
    // becomes 1920x1080, and turning on to the other landscape side keeps it. A square size is
    // left alone.
    if ((IsPortrait(next) && !tall && s.width != s.height) || (IsLandscape(next) && tall)) {
      std::swap(s.width, s.height);
    }
  }
}

// When autorotation forbids the device's orientation, the current one stays; no other allowed
// orientation is searched for.
void Recompute(ScreenState& s) {
  if (IsFixed(s.requested)) {
    Apply(s, s.requested);
  } else if (s.requested == ScreenOrientation::AutoRotation && Allowed(s, s.device)) {
    Apply(s, s.device);
  }
}

}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
Resolution Screen::currentResolution() { return {S().width, S().height, S().refreshRate}; }

ScreenOrientation Screen::orientation() { return S().current; }
ScreenOrientation Screen::requestedOrientation() { return S().requested; }

void Screen::setOrientation(ScreenOrientation requested) {
  // Values that are neither AutoRotation nor one of the four fixed orientations leave the earlier
  // request in force.
  if (requested != ScreenOrientation::AutoRotation && !IsFixed(requested)) return;
  ScreenState& s = S();
  s.requested = requested;
  Recompute(s);
}

bool Screen::autorotateToPortrait() { return S().toPortrait; }
bool Screen::autorotateToPortraitUpsideDown() { return S().toPortraitUpsideDown; }
bool Screen::autorotateToLandscapeLeft() { return S().toLandscapeLeft; }
bool Screen::autorotateToLandscapeRight() { return S().toLandscapeRight; }

// Forbidding the orientation now shown doesn't turn the screen away from it. Allowing one takes
// effect at once if the device is already held that way and AutoRotation is requested.
void Screen::setAutorotateToPortrait(bool allowed) {
  S().toPortrait = allowed;
  Recompute(S());
}
void Screen::setAutorotateToPortraitUpsideDown(bool allowed) {
  S().toPortraitUpsideDown = allowed;
  Recompute(S());
}
void Screen::setAutorotateToLandscapeLeft(bool allowed) {
  S().toLandscapeLeft = allowed;
  Recompute(S());
}
void Screen::setAutorotateToLandscapeRight(bool allowed) {
  S().toLandscapeRight = allowed;
  Recompute(S());
}

Rect Screen::safeArea() {
  const ScreenState& s = S();
  if (s.safeArea) return *s.safeArea;
  return Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
}

int Screen::sleepTimeout() { return Application::sleepTimeout(); }
void Screen::setSleepTimeout(int value) { Application::setSleepTimeout(value); }

// Negative sizes become 0, and a zero side leaves the device orientation untouched. With
// followsSize on, 1920x1080 gives LandscapeLeft and so does a square, while a taller size gives
// Portrait. A fixed request still wins in Recompute.
void Screen::SetSize(int width, int height) {
  ScreenState& s = S();
  s.width = width > 0 ? width : 0;
  s.height = height > 0 ? height : 0;
  if (s.followsSize && s.width > 0 && s.height > 0) {
    s.device = s.height > s.width ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
  }
  Recompute(s);
}

// The comparison also turns NaN into 0.
void Screen::SetDpi(float dpi) { S().dpi = dpi > 0 ? dpi : 0; }
void Screen::SetRefreshRate(int hz) { S().refreshRate = hz; }

// With followsSize on, the value lasts only until the next SetSize with two positive sides derives
// it again.
void Screen::SetDeviceOrientation(ScreenOrientation orientation) {
  if (!IsFixed(orientation)) return;
  ScreenState& s = S();
  s.device = orientation;
  Recompute(s);
}

ScreenOrientation Screen::deviceOrientation() { return S().device; }

void Screen::SetOrientationFollowsSize(bool follows) {
  ScreenState& s = S();
  s.followsSize = follows;
  // Runs the current size through SetSize again, so the device orientation matches it at once.
  if (follows) SetSize(s.width, s.height);
}

// Stored as given: later size or orientation changes don't adjust it.
void Screen::SetSafeArea(const Rect& area) { S().safeArea = area; }
void Screen::ClearSafeArea() { S().safeArea.reset(); }

// Restores the defaults, including the safe area and autorotation switches. The sleep timeout is
// kept by Application, so it isn't affected.
void Screen::Reset() { S() = ScreenState(); }

}  // namespace engine
