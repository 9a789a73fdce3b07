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

// Resized: the window took a new size (the screen keeps its own; the picture is fitted into the window).
enum class DisplayEventType { Quit, Resized, PointerDown, PointerMoved, PointerUp, KeyDown, KeyUp };

// One input or window event. Pointer positions are screen pixels from the bottom-left corner (engine screen
// space), whatever the window's size: they went through the same fit that shows the picture in the window.
struct DisplayEvent {
  DisplayEventType type = DisplayEventType::Quit;
  float x = 0, y = 0;
  int width = 0, height = 0;  // Resized: the window's size
  std::string key;            // KeyDown/KeyUp: lower-case key name ("a", "escape", "space", "return", "f12")
  bool repeat = false;        // KeyDown from auto-repeat
};

// Where the frame goes: headless (EGL surfaceless, the screen is an offscreen framebuffer of the given size) or a
// window (SDL2 with a GLES 3 context; the mouse acts as one touch and the keyboard as keys). Create it before any
// other render object: the window brings its own GL context. One display at a time.
//
// The display owns the screen's size: it sets engine::Screen's size at creation and follows every change of it
// (a turn of the device, a requested orientation) before the frame is drawn. The framebuffer always has the
// screen's size. A window shows it scaled to fit, aspect kept, centred on black; it opens at the screen's size or
// smaller when the desktop is smaller, and turns with the screen.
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
  // Passes a scripted event the way a window event goes: to onEvent and the queue. Pointer positions are in
  // screen pixels already.
  void Inject(const DisplayEvent& e) { Push(e); }

  // Sets the screen's size (engine::Screen and the framebuffer); a window takes the new shape.
  void Resize(int width, int height);
  // The window's size in its own coordinates (the headless screen's size headless).
  int windowWidth() const { return windowWidth_; }
  int windowHeight() const { return windowHeight_; }
  // Window coordinates (origin top left, as the window system reports them) to screen pixels (origin bottom
  // left), through the fit that shows the picture; HiDPI drawables included. False outside the picture.
  bool WindowToScreen(float windowX, float windowY, float* screenX, float* screenY) const;
  // Lets the desktop's screen saver and power saving run, or holds them off (a window only).
  void SetScreenSaverAllowed(bool allowed);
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
  void ApplySize(int width, int height);
  void FitWindow();
  void PushPointer(DisplayEventType type, float windowX, float windowY);
  bool headless_ = true;
  int width_ = 0, height_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  int screenSaverAllowed_ = -1;  // unknown until set
  bool quit_ = false;
  bool pointerDown_ = false;
  void* window_ = nullptr;
  void* glContext_ = nullptr;
  std::vector<void*> workerContexts_;  // share the window's objects; workers upload textures in them
  std::vector<DisplayEvent> queue_;
};

}  // namespace engine
