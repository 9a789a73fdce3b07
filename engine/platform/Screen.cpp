/*
 * Keeps one process-wide screen state and derives the current orientation from the requested
 * orientation, the device orientation and the four auto-rotation flags. Setters that can turn or
 * resize the screen share one pattern: create a SizeWatch, change a field, call Recompute, and let
 * the watch tell the display on the way out if the size ended up different. Recompute goes through
 * Apply, which in device mode also swaps the size to match the new orientation. A safe area is
 * stored as it was given and turned only when read.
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
  bool followsSize = true;
  bool toPortrait = true;
  bool toPortraitUpsideDown = true;
  bool toLandscapeLeft = true;
  bool toLandscapeRight = true;
  std::optional<Rect> safeArea;  // as set, seen in safeAreaOrientation
  ScreenOrientation safeAreaOrientation = ScreenOrientation::Portrait;
  std::function<void(int, int)> display;
};

ScreenState& S() {
  static ScreenState state;
  return state;
}

bool Allowed(const ScreenState& s, ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::Portrait: return s.toPortrait;
    case ScreenOrientation::PortraitUpsideDown: return s.toPortraitUpsideDown;
    case ScreenOrientation::LandscapeLeft: return s.toLandscapeLeft;
    case ScreenOrientation::LandscapeRight: return s.toLandscapeRight;
    default: return false;
  }
}

// A phone's screen turns with its content: width and height follow the orientation.
void FitSizeToOrientation(ScreenState& s) {
  if (s.followsSize) return;
  bool tall = s.height > s.width;
  // A square screen matches both shapes and is left alone. In Portrait, 1920 x 1080 becomes 1080 x
  // 1920.
  if ((IsPortrait(s.current) && !tall && s.width != s.height) || (IsLandscape(s.current) && tall))
    std::swap(s.width, s.height);
}

void Apply(ScreenState& s, ScreenOrientation next) {
  // Keeps current a fixed orientation at all times. With no change it returns before the size is
  // fitted, which is why SetSize fits the size itself.
  if (!IsFixed(next) || next == s.current) return;
  s.current = next;
  FitSizeToOrientation(s);
}

// Quarter turns counter-clockwise from Portrait: the content turns against the device.
int QuarterTurns(ScreenOrientation o) {
  switch (o) {
    case ScreenOrientation::LandscapeLeft: return 1;
    case ScreenOrientation::PortraitUpsideDown: return 2;
    case ScreenOrientation::LandscapeRight: return 3;
    default: return 0;
  }
}

// Turns a rectangle of a w x h screen (origin bottom left) by quarter turns into the turned screen's pixels.
// One quarter turn (portrait to LandscapeLeft): the old top edge becomes the left edge.
Rect Turn(Rect r, float w, float h, int turns) {
  // The remainder brings negative differences into 0 to 3: -1 becomes 3. For a 1080 x 1920 screen
  // and Rect(0, 0, 1080, 1800), one turn gives x = 1920 - 1800 = 120, so Rect(120, 0, 1800, 1080)
  // on a 1920 x 1080 screen.
  for (int i = 0; i < ((turns % 4) + 4) % 4; ++i) {
    r = Rect(h - (r.y + r.height), r.x, r.height, r.width);
    std::swap(w, h);
  }
  return r;
}

// Keeps the attached display in step with the size; called after every change that may turn or resize.
class SizeWatch {
 public:
  explicit SizeWatch(ScreenState& s) : s_(s), w_(s.width), h_(s.height) {}
  ~SizeWatch() {
    // Compares the size from the start of the call with the final one, so several swaps inside one
    // call give one report at most, and two that cancel out give none.
    if ((s_.width != w_ || s_.height != h_) && s_.display) s_.display(s_.width, s_.height);
  }
  SizeWatch(const SizeWatch&) = delete;
  SizeWatch& operator=(const SizeWatch&) = delete;

 private:
  ScreenState& s_;
  int w_, h_;
};

// Under AutoRotation, when the flag for the device orientation is off, nothing is applied:
// clearing the flag of the orientation now shown does not turn the screen away from it.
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
  if (requested != ScreenOrientation::AutoRotation && !IsFixed(requested)) return;
  ScreenState& s = S();
  SizeWatch watch(s);
  s.requested = requested;
  Recompute(s);
}

bool Screen::autorotateToPortrait() { return S().toPortrait; }
bool Screen::autorotateToPortraitUpsideDown() { return S().toPortraitUpsideDown; }
bool Screen::autorotateToLandscapeLeft() { return S().toLandscapeLeft; }
bool Screen::autorotateToLandscapeRight() { return S().toLandscapeRight; }

void Screen::setAutorotateToPortrait(bool allowed) {
  SizeWatch watch(S());
  S().toPortrait = allowed;
  Recompute(S());
}
void Screen::setAutorotateToPortraitUpsideDown(bool allowed) {
  SizeWatch watch(S());
  S().toPortraitUpsideDown = allowed;
  Recompute(S());
}
void Screen::setAutorotateToLandscapeLeft(bool allowed) {
  SizeWatch watch(S());
  S().toLandscapeLeft = allowed;
  Recompute(S());
}
void Screen::setAutorotateToLandscapeRight(bool allowed) {
  SizeWatch watch(S());
  S().toLandscapeRight = allowed;
  Recompute(S());
}

Rect Screen::safeArea() {
  const ScreenState& s = S();
  if (s.safeArea) {
    if (s.followsSize) return *s.safeArea;
    // The stored area belongs to the orientation it was set in, so only the difference in quarter
    // turns is applied. Set in LandscapeLeft (1) and read in Portrait (0) gives -1, which Turn
    // treats as 3.
    const int turns = QuarterTurns(s.current) - QuarterTurns(s.safeAreaOrientation);
    const bool sameShape = turns % 2 == 0;
    // Turn needs the screen's size in the orientation the area was set in; after an odd number of
    // quarter turns that is the present size with its sides swapped.
    const float w = static_cast<float>(sameShape ? s.width : s.height);
    const float h = static_cast<float>(sameShape ? s.height : s.width);
    return Turn(*s.safeArea, w, h, turns);
  }
  return Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
}

int Screen::sleepTimeout() { return Application::sleepTimeout(); }
void Screen::setSleepTimeout(int value) { Application::setSleepTimeout(value); }

void Screen::SetSize(int width, int height) {
  ScreenState& s = S();
  SizeWatch watch(s);
  s.width = width > 0 ? width : 0;
  s.height = height > 0 ? height : 0;
  // A zero side, which negative input also becomes, says nothing about the shape, so the device
  // orientation stays. A square window counts as LandscapeLeft.
  if (s.followsSize && s.width > 0 && s.height > 0) {
    s.device = s.height > s.width ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
  }
  Recompute(s);
  FitSizeToOrientation(s);
}

void Screen::SetDpi(float dpi) { S().dpi = dpi > 0 ? dpi : 0; }
void Screen::SetRefreshRate(int hz) { S().refreshRate = hz; }

void Screen::SetDeviceOrientation(ScreenOrientation orientation) {
  if (!IsFixed(orientation)) return;
  ScreenState& s = S();
  SizeWatch watch(s);
  s.device = orientation;
  Recompute(s);
}

ScreenOrientation Screen::deviceOrientation() { return S().device; }

void Screen::SetOrientationFollowsSize(bool follows) {
  ScreenState& s = S();
  if (s.followsSize == follows) return;
  s.followsSize = follows;
  // Runs the present size through the rules of the new mode: desktop mode takes the device
  // orientation from it again, device mode turns it to the current orientation.
  SetSize(s.width, s.height);
}

void Screen::SetSafeArea(const Rect& area) {
  ScreenState& s = S();
  s.safeArea = area;
  s.safeAreaOrientation = s.current;
}
void Screen::ClearSafeArea() { S().safeArea.reset(); }

void Screen::AttachDisplay(std::function<void(int, int)> onSizeChanged) { S().display = std::move(onSizeChanged); }
bool Screen::hasDisplay() { return static_cast<bool>(S().display); }

// Drops the display without calling it, even if the size changes.
void Screen::Reset() { S() = ScreenState(); }

}  // namespace engine
