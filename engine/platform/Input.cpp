/*
 * Collects raw key, mouse and touch events between frames and turns them into a stable picture of
 * the input once per frame. The Feed methods only queue events; BeginFrame applies them in order,
 * and the getters read the result until the next BeginFrame. Each touch shows its beginning and
 * its end in separate frames, so events that would hide one of them wait in the queue. The left
 * mouse button can also drive a touch with its own finger id. All of it shares one state without a
 * lock, so feeding, BeginFrame and the getters belong on one thread.
 */
#include "engine/platform/Input.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "engine/platform/Application.h"

namespace engine {
namespace {

// Last is a bound, not a key: valid indices run from 1 to Last - 1, and 0 stands for no key.
constexpr size_t kKeys = static_cast<size_t>(KeyCode::Last);
constexpr int kMouseButtons = 3;

enum class EventType { Key, TouchDown, TouchMove, TouchUp, TouchCancel, MouseButton, MouseMove };

struct Event {
  EventType type;
  int code = 0;  // key, finger or mouse button
  bool down = false;
  Vector2 position;
};

// One touch from its first contact until the frame after its end was reported. The flags decide
// which phase BeginFrame shows; reported remembers that phase so the next frame can drop a
// finished touch.
struct Finger {
  int id = 0;
  Vector2 position;
  Vector2 framePosition;  // where it was when the frame began
  bool began = false;     // began since the previous frame
  bool ended = false;     // lifted (or canceled) since the previous frame
  bool canceled = false;
  bool endNextFrame = false;  // began and ended between two frames: Began now, Ended next
  bool deferred = false;      // later events for this id wait for the next frame
  TouchPhase reported = TouchPhase::Began;
};

// pending belongs to the coming frame, while the arrays and touches describe the current one. The
// down and up arrays last a single frame; the held arrays stay until a release.
struct InputState {
  std::vector<Event> pending;
  std::array<bool, kKeys> held{}, down{}, up{};
  std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
  Vector2 mousePosition;
  bool mouseAsTouch = true;
  bool feedLeftDown = false;  // the left button as fed so far (drives the mouse finger)
  std::vector<Finger> fingers;
  std::vector<Touch> touches;
};

InputState& S() {
  static InputState state;
  return state;
}

// Codes out of range map to 0. A negative code becomes a huge size_t in the cast and is caught by
// the same test.
size_t KeyIndex(KeyCode key) {
  auto i = static_cast<size_t>(key);
  return i < kKeys ? i : 0;
}

Finger* FindFinger(InputState& s, int id) {
  for (Finger& f : s.fingers) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

bool IsEnding(const Finger& f) { return f.ended || f.endNextFrame; }

// Applies one touch event; false when it has to wait for the next frame.
bool ApplyTouch(InputState& s, const Event& e) {
  Finger* f = FindFinger(s, e.code);
  // Once one event of a finger waits, the later ones for that id must wait too, or an up could
  // overtake its own down.
  if (f && f->deferred) return false;
  switch (e.type) {
    case EventType::TouchDown:
      // For down, up, down, up fed between two frames, the first pair shows as Began then Ended in
      // frames 1 and 2. The second down waits through both, starts a new finger in frame 3, and
      // ends in frame 4.
      if (f && IsEnding(*f)) {
        // The same finger id touches again before its end was seen: that new touch starts next frame.
        f->deferred = true;
        return false;
      }
      // A second down for a finger that is still touching counts as a move, so an id never appears
      // twice in the list.
      if (f) {
        f->position = e.position;
      } else {
        Finger n;
        n.id = e.code;
        n.position = n.framePosition = e.position;
        n.began = true;
        s.fingers.push_back(n);
      }
      return true;
    case EventType::TouchMove:
      if (f && !IsEnding(*f)) f->position = e.position;
      return true;
    case EventType::TouchUp:
    case EventType::TouchCancel:
      // An up or cancel without a live touch is dropped, as is a second one for the same touch.
      if (!f || IsEnding(*f)) return true;
      // A cancel carries no position, so the finger keeps its last one.
      if (e.type == EventType::TouchUp) f->position = e.position;
      f->canceled = e.type == EventType::TouchCancel;
      // A touch that began in this frame has to show Began first. A FeedTap therefore gives Began
      // in one frame, Ended in the next, and is gone in the third.
      if (f->began) {
        f->endNextFrame = true;
      } else {
        f->ended = true;
      }
      return true;
    default: return true;
  }
}

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }

Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  if (index < 0 || index >= static_cast<int>(t.size())) {
    throw std::out_of_range("Input.GetTouch: index " + std::to_string(index) + " out of range");
  }
  return t[static_cast<size_t>(index)];
}

// The vector is rebuilt by BeginFrame, so take a copy to keep touches beyond the current frame.
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetKey(KeyCode key) { return KeyIndex(key) != 0 && S().held[KeyIndex(key)]; }
bool Input::GetKeyDown(KeyCode key) { return KeyIndex(key) != 0 && S().down[KeyIndex(key)]; }
bool Input::GetKeyUp(KeyCode key) { return KeyIndex(key) != 0 && S().up[KeyIndex(key)]; }

bool Input::anyKey() {
  const InputState& s = S();
  return std::any_of(s.held.begin(), s.held.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}

bool Input::anyKeyDown() {
  const InputState& s = S();
  return std::any_of(s.down.begin(), s.down.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

Vector2 Input::mousePosition() { return S().mousePosition; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtons && S().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtons && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtons && S().mouseUp[b]; }

// Call once per frame before the getters are used. The order matters: old edges and finished
// touches go first, then a delayed end is raised, then new events are applied, and the touch list
// is built last.
void Input::BeginFrame() {
  InputState& s = S();
  s.down.fill(false);
  s.up.fill(false);
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);

  // Touches whose end was reported last frame are gone now.
  std::erase_if(s.fingers,
                [](const Finger& f) { return f.reported == TouchPhase::Ended || f.reported == TouchPhase::Canceled; });
  // Movement is measured from here. Clearing deferred gives the waiting events a new try in this
  // frame.
  for (Finger& f : s.fingers) {
    f.framePosition = f.position;
    f.began = false;
    f.deferred = false;
  }
  // A touch that began and ended last frame shows its end now.
  for (Finger& f : s.fingers) {
    if (f.endNextFrame) {
      f.endNextFrame = false;
      f.ended = true;
    }
  }

  std::vector<Event> events;
  // Taking the queue out first lets ApplyTouch's refused events go into the emptied one without
  // being visited again in this loop. They also stay ahead of anything fed later.
  events.swap(s.pending);
  for (const Event& e : events) {
    switch (e.type) {
      case EventType::Key: {
        size_t k = KeyIndex(static_cast<KeyCode>(e.code));
        if (k == 0) break;
        // Only a change counts, so a key repeat while held raises no new down. A press and release
        // within one frame leave down and up both true and held false.
        if (e.down && !s.held[k]) {
          s.held[k] = true;
          s.down[k] = true;
        } else if (!e.down && s.held[k]) {
          s.held[k] = false;
          s.up[k] = true;
        }
        break;
      }
      case EventType::MouseButton: {
        s.mousePosition = e.position;
        if (e.code >= 0 && e.code < kMouseButtons) {
          if (e.down && !s.mouseHeld[e.code]) {
            s.mouseHeld[e.code] = s.mouseDown[e.code] = true;
          } else if (!e.down && s.mouseHeld[e.code]) {
            s.mouseHeld[e.code] = false;
            s.mouseUp[e.code] = true;
          }
        }
        break;
      }
      case EventType::MouseMove: s.mousePosition = e.position; break;
      default:
        if (!ApplyTouch(s, e)) s.pending.push_back(e);
        break;
    }
  }

  s.touches.clear();
  for (Finger& f : s.fingers) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    // A new touch reports Began at its latest position even if it moved in the same frame; no
    // delta is computed for it.
    if (f.began) {
      t.phase = TouchPhase::Began;
    } else {
      // Several moves in a frame merge into one: from x 10 to 14 and then 20 gives a delta of 10.
      t.deltaPosition = Vector2(f.position.x - f.framePosition.x, f.position.y - f.framePosition.y);
      if (f.ended) {
        t.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      } else if (f.position.x != f.framePosition.x || f.position.y != f.framePosition.y) {
        t.phase = TouchPhase::Moved;
      } else {
        t.phase = TouchPhase::Stationary;
      }
    }
    f.reported = t.phase;
    s.touches.push_back(t);
  }

  // Runs after the key events, so it sees an Escape pressed since the last frame, and once per
  // press because repeats raise no down.
  if (s.down[KeyIndex(KeyCode::Escape)]) Application::HandleBackButton();
}

void Input::FeedKey(KeyCode key, bool down) {
  S().pending.push_back({EventType::Key, static_cast<int>(key), down, {}});
}

void Input::FeedTouchDown(int fingerId, Vector2 position) {
  S().pending.push_back({EventType::TouchDown, fingerId, true, position});
}
void Input::FeedTouchMove(int fingerId, Vector2 position) {
  S().pending.push_back({EventType::TouchMove, fingerId, true, position});
}
void Input::FeedTouchUp(int fingerId, Vector2 position) {
  S().pending.push_back({EventType::TouchUp, fingerId, false, position});
}
void Input::FeedTouchCancel(int fingerId) { S().pending.push_back({EventType::TouchCancel, fingerId, false, {}}); }

void Input::FeedTap(int fingerId, Vector2 position) {
  FeedTouchDown(fingerId, position);
  FeedTouchUp(fingerId, position);
}

void Input::FeedMouseButton(int button, bool down, Vector2 position) {
  InputState& s = S();
  s.pending.push_back({EventType::MouseButton, button, down, position});
  // Comparing with the button state fed so far keeps a repeated press or release from queuing a
  // second touch event.
  if (button == 0 && s.mouseAsTouch && down != s.feedLeftDown) {
    s.pending.push_back({down ? EventType::TouchDown : EventType::TouchUp, kMouseFingerId, down, position});
  }
  // Tracked even while mouse touches are off, so that SetMouseAsTouch knows whether the button is
  // held.
  if (button == 0) s.feedLeftDown = down;
}

void Input::FeedMouseMove(Vector2 position) {
  InputState& s = S();
  s.pending.push_back({EventType::MouseMove, 0, false, position});
  // Moving with the button up changes the mouse position but makes no touch.
  if (s.mouseAsTouch && s.feedLeftDown) s.pending.push_back({EventType::TouchMove, kMouseFingerId, true, position});
}

void Input::SetMouseAsTouch(bool enabled) {
  InputState& s = S();
  // A mouse touch in progress must not be left hanging.
  if (s.mouseAsTouch && !enabled && s.feedLeftDown)
    s.pending.push_back({EventType::TouchCancel, kMouseFingerId, false, {}});
  // Turning the option on with the button already held starts a touch, so that the following moves
  // and the release have one to act on.
  if (!s.mouseAsTouch && enabled && s.feedLeftDown) {
    s.pending.push_back({EventType::TouchDown, kMouseFingerId, true, s.mousePosition});
  }
  s.mouseAsTouch = enabled;
}

// Also drops queued events and live touches without reporting an end for them, and turns mouse
// touches back on.
void Input::Reset() { S() = InputState(); }

}  // namespace engine
