#pragma once

#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // screen pixels, origin bottom left
  Vector2 deltaPosition;  // movement since the previous frame
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

// Printable keys carry their ASCII code (letters lower case); the others follow from 256.
enum class KeyCode {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = '0',
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  A = 'a',
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Delete = 127,
  UpArrow = 256,
  DownArrow,
  RightArrow,
  LeftArrow,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  Last,
};

// Touches and keys, as of the current frame. Main thread.
//
// The window (or a test script) feeds events as they arrive; BeginFrame, called once at the start of each
// frame, turns what arrived since the previous frame into this frame's state. A key pressed and released
// between two frames still reads as down and up in that frame; a touch that began and ended between two
// frames reads as Began, then Ended in the next frame. Escape counts as the back button: when
// Application::quitOnBackButton is set, its press quits the app.
class Input {
 public:
  static int touchCount();
  // Throws std::out_of_range for an index outside [0, touchCount).
  static Touch GetTouch(int index);
  // Valid until the next BeginFrame.
  static const std::vector<Touch>& touches();

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  // Mouse: button 0 left, 1 right, 2 middle.
  static Vector2 mousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  // ---- driver side ----
  static void BeginFrame();
  static void FeedKey(KeyCode key, bool down);
  static void FeedTouchDown(int fingerId, Vector2 position);
  static void FeedTouchMove(int fingerId, Vector2 position);
  static void FeedTouchUp(int fingerId, Vector2 position);
  static void FeedTouchCancel(int fingerId);
  // With mouse-as-touch on (the default), the left button drives finger kMouseFingerId.
  static void FeedMouseButton(int button, bool down, Vector2 position);
  static void FeedMouseMove(Vector2 position);
  static void SetMouseAsTouch(bool enabled);
  static constexpr int kMouseFingerId = 0;
  // Convenience for scripts: a touch that begins and ends before the next frame.
  static void FeedTap(int fingerId, Vector2 position);

  // Nothing held, no touches, no pending events.
  static void Reset();
};

}  // namespace engine
