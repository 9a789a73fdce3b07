#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture2D;

struct DisplayOptions {
  bool headless = true;
  int width = 1280;
  int height = 720;
  std::string title = "Quillora";
};

enum class DisplayEventType { Quit, Resized, PointerDown, PointerMoved, PointerUp, KeyDown, KeyUp };

// One input or window event. Pointer positions are pixels from the bottom-left corner (engine screen space).
struct DisplayEvent {
  DisplayEventType type = DisplayEventType::Quit;
  float x = 0, y = 0;
  int width = 0, height = 0;  // Resized
  std::string key;            // KeyDown/KeyUp: lower-case key name ("a", "escape", "space", "return", "f12")
  bool repeat = false;        // KeyDown from auto-repeat
};

// Where the frame goes: headless (EGL surfaceless, the screen is an offscreen framebuffer of the given size) or a
// window (SDL2 with a GLES 3 context; the mouse acts as one touch and the keyboard as keys). Create it before any
// other render object: the window brings its own GL context. One display at a time.
class Display {
 public:
  // Null, with the reason in the log, when the backend cannot start (no display server for a window,
  // no EGL for headless). A caller wanting a window may then fall back to headless.
  static std::unique_ptr<Display> Create(const DisplayOptions& options);
  // True when a window could open here (DISPLAY or WAYLAND_DISPLAY is set).
  static bool WindowAvailable();
  static Display* current();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool headless() const { return headless_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool portrait() const { return height_ > width_; }

  // Pumps window events, passing each to onEvent and to the queue TakeEvents drains. True once quit was asked
  // (window closed, or RequestQuit).
  bool PollEvents();
  std::vector<DisplayEvent> TakeEvents();
  std::function<void(const DisplayEvent&)> onEvent;
  void RequestQuit() { quit_ = true; }

  // Headless: changes the screen size now. Window: resizes the window.
  void Resize(int width, int height);
  // Shows the frame (window) or finishes it (headless).
  void Present();
  // RGBA pixels of the screen as last rendered, rows bottom first.
  std::vector<uint8_t> ReadScreen() const;
  std::shared_ptr<Texture2D> ReadScreenTexture() const;
  // PNG of ReadScreen (top row first, as PNG wants). False, with the reason in the log, when it cannot be written.
  bool SavePNG(const std::string& path) const;

 private:
  Display() = default;
  void Push(const DisplayEvent& e);
  bool headless_ = true;
  int width_ = 0, height_ = 0;
  bool quit_ = false;
  bool pointerDown_ = false;
  void* window_ = nullptr;
  void* glContext_ = nullptr;
  std::vector<void*> workerContexts_;  // share the window's objects; workers upload textures in them
  std::vector<DisplayEvent> queue_;
};

}  // namespace engine
