#include "engine/render/Display.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Screen.h"
#include "engine/render/GLInternal.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {
// The open display, not owned: the caller holds the unique_ptr and the destructor resets this,
// which lets another display be created later.
Display* g_current = nullptr;

// The largest part of the desktop a new or turned window may take: room is left for panels and decorations.
constexpr float kDesktopShare = 0.9f;

struct Fit {
  float scale = 1, x = 0, y = 0;  // drawable pixels per screen pixel; the picture's offset in the drawable
};

Fit FitInto(int screenW, int screenH, int drawW, int drawH) {
  Fit f;
  if (screenW <= 0 || screenH <= 0 || drawW <= 0 || drawH <= 0) return f;
  f.scale = std::min(static_cast<float>(drawW) / static_cast<float>(screenW),
                     static_cast<float>(drawH) / static_cast<float>(screenH));
  f.x = (static_cast<float>(drawW) - static_cast<float>(screenW) * f.scale) / 2;
  f.y = (static_cast<float>(drawH) - static_cast<float>(screenH) * f.scale) / 2;
  return f;
}

std::string KeyName(SDL_Keycode k) {
  std::string n = SDL_GetKeyName(k);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}

// Contexts sharing the window's objects, one for each thread the worker pool may run (as many as it starts at most),
// made here because SDL makes a shared context only on a thread where the one to share with is current. None when the
// driver refuses: workers then leave their uploads to the main thread.
std::vector<void*> MakeWorkerContexts(SDL_Window* win, SDL_GLContext main) {
  const unsigned hw = std::thread::hardware_concurrency();
  const unsigned count = std::clamp(hw > 1 ? hw - 1 : 1u, 2u, 8u);
  std::vector<void*> contexts;
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  for (unsigned i = 0; i < count; ++i) {
    SDL_GLContext c = SDL_GL_CreateContext(win);  // SDL makes it current: the window's goes back for the next
    if (!c) {
      Debug::LogWarningFormat("Display: no shared context for workers ({}); textures load on the main thread",
                              SDL_GetError());
      break;
    }
    contexts.push_back(c);
    SDL_GL_MakeCurrent(win, main);
  }
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  SDL_GL_MakeCurrent(win, main);
  return contexts;
}
}  // namespace

// A variable that is set but empty counts as unset.
bool Display::WindowAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

Display* Display::current() { return g_current; }

std::unique_ptr<Display> Display::Create(const DisplayOptions& options) {
  if (g_current) {
    Debug::LogError("Display: one is open already");
    return nullptr;
  }
  if (options.width <= 0 || options.height <= 0 || options.width > 16384 || options.height > 16384) {
    Debug::LogErrorFormat("Display: size {}x{} refused", options.width, options.height);
    return nullptr;
  }
  std::unique_ptr<Display> d(new Display());
  d->headless_ = options.headless;
  d->width_ = options.width;
  d->height_ = options.height;
  if (options.headless) {
    if (!RenderDevice::EnsureContext()) return nullptr;
  } else {
    if (!WindowAvailable()) {
      Debug::LogError("Display: no display server (DISPLAY/WAYLAND_DISPLAY unset) for a window");
      return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Debug::LogErrorFormat("Display: SDL video failed to start: {}", SDL_GetError());
      return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* win = SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) {
      Debug::LogErrorFormat("Display: cannot open the window: {}", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
      Debug::LogErrorFormat("Display: no GLES 3.0 context for the window: {}", SDL_GetError());
      SDL_DestroyWindow(win);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return nullptr;
    }
    SDL_GL_MakeCurrent(win, ctx);
    SDL_GL_SetSwapInterval(0);
    d->window_ = win;
    d->glContext_ = ctx;
    d->workerContexts_ = MakeWorkerContexts(win, ctx);
    RenderDevice::WorkerContexts workers;
    workers.contexts = d->workerContexts_;
    workers.makeCurrent = [win](void* c) { return SDL_GL_MakeCurrent(win, static_cast<SDL_GLContext>(c)) == 0; };
    RenderDevice::AdoptCurrentContext("SDL2", std::move(workers));
    d->FitWindow();
  }
  d->windowWidth_ = d->window_ ? d->windowWidth_ : d->width_;
  d->windowHeight_ = d->window_ ? d->windowHeight_ : d->height_;
  RenderDevice::SetScreenSize(d->width_, d->height_);
  RenderDevice::ScreenFramebuffer();
  Graphics::Install();
  g_current = d.get();
  // From here the screen's size is this display's: set it, then follow each of its changes.
  Display* self = d.get();
  Screen::AttachDisplay(nullptr);
  Screen::SetSize(d->width_, d->height_);
  if (Screen::width() != d->width_ || Screen::height() != d->height_)
    self->ApplySize(Screen::width(), Screen::height());
  Screen::AttachDisplay([self](int w, int h) { self->ApplySize(w, h); });
  Debug::LogFormat("Display: {} {}x{} on {}", d->headless_ ? "headless" : "window", d->width_, d->height_,
                   RenderDevice::RendererName());
  if (d->window_)
    Debug::LogFormat("Display: window {}x{} shows the screen scaled to fit", d->windowWidth_, d->windowHeight_);
  return d;
}

Display::~Display() {
  if (g_current == this) {
    g_current = nullptr;
    Screen::AttachDisplay(nullptr);
  }
  if (window_) {
    RenderDevice::ReleaseAdoptedContext();
    for (void* c : workerContexts_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(c));
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    // The video subsystem stays up until exit: quitting it unloads the GL driver libraries, which then cannot be
    // named in leak reports or reopened cleanly by a later window.
  }
}

// The listener runs before the event is queued, so a TakeEvents call made inside onEvent does not
// return the event being handled.
void Display::Push(const DisplayEvent& e) {
  if (onEvent) onEvent(e);
  queue_.push_back(e);
}

// Swapping with an empty vector hands over the events in arrival order and leaves the queue empty.
std::vector<DisplayEvent> Display::TakeEvents() {
  std::vector<DisplayEvent> out;
  out.swap(queue_);
  return out;
}

bool Display::PollEvents() {
  if (!window_) return quit_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    DisplayEvent out;
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        out.type = DisplayEventType::Quit;
        Push(out);
        break;
      case SDL_WINDOWEVENT:
        // The screen keeps its size: the picture is fitted into the window's new size.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && e.window.data1 > 0 && e.window.data2 > 0) {
          windowWidth_ = e.window.data1;
          windowHeight_ = e.window.data2;
          out.type = DisplayEventType::Resized;
          out.width = windowWidth_;
          out.height = windowHeight_;
          Push(out);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A press on the black around the picture touches nothing.
        if (e.button.button != SDL_BUTTON_LEFT || pointerDown_) break;
        if (float x, y; !WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), &x, &y)) break;
        pointerDown_ = true;
        PushPointer(DisplayEventType::PointerDown, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !pointerDown_) break;
        pointerDown_ = false;
        PushPointer(DisplayEventType::PointerUp, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        // Drags only: sliders and lists follow a held button, also beyond the picture's edge.
        if (!pointerDown_) break;
        PushPointer(DisplayEventType::PointerMoved, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out.type = e.type == SDL_KEYDOWN ? DisplayEventType::KeyDown : DisplayEventType::KeyUp;
        out.key = KeyName(e.key.keysym.sym);
        out.repeat = e.key.repeat != 0;
        Push(out);
        break;
      default: break;
    }
  }
  return quit_;
}

void Display::PushPointer(DisplayEventType type, float windowX, float windowY) {
  DisplayEvent out;
  out.type = type;
  WindowToScreen(windowX, windowY, &out.x, &out.y);
  Push(out);
}

bool Display::WindowToScreen(float windowX, float windowY, float* screenX, float* screenY) const {
  int drawW = windowWidth_, drawH = windowHeight_;
  if (window_) SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &drawW, &drawH);
  // Mouse positions come in window coordinates, which a HiDPI drawable has fewer of than pixels.
  const float px = windowWidth_ > 0 ? windowX * static_cast<float>(drawW) / static_cast<float>(windowWidth_) : windowX;
  const float py =
      windowHeight_ > 0 ? windowY * static_cast<float>(drawH) / static_cast<float>(windowHeight_) : windowY;
  const Fit f = FitInto(width_, height_, drawW, drawH);
  const float x = (px - f.x) / f.scale;
  const float yFromTop = (py - f.y) / f.scale;
  *screenX = x;
  *screenY = static_cast<float>(height_) - yFromTop;
  return x >= 0 && yFromTop >= 0 && x < static_cast<float>(width_) && yFromTop < static_cast<float>(height_);
}

void Display::Resize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Debug::LogErrorFormat("Display: size {}x{} refused", width, height);
    return;
  }
  if (g_current == this && Screen::hasDisplay()) {
    Screen::SetSize(width, height);  // tells ApplySize, in the orientation the screen has
  } else {
    ApplySize(width, height);
  }
}

void Display::ApplySize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Debug::LogErrorFormat("Display: size {}x{} refused", width, height);
    return;
  }
  if (width == width_ && height == height_) return;
  const bool turned = (width > height) != (width_ > height_);
  width_ = width;
  height_ = height;
  RenderDevice::SetScreenSize(width, height);
  if (window_ && turned) {
    FitWindow();
  } else if (!window_) {
    windowWidth_ = width;
    windowHeight_ = height;
  }
}

// A window as large as the screen, or as much of the desktop as it may take with the screen's aspect.
void Display::FitWindow() {
  auto* win = static_cast<SDL_Window*>(window_);
  if (!win) return;
  float scale = 1;
  SDL_Rect bounds;
  const int index = SDL_GetWindowDisplayIndex(win);
  if (SDL_GetDisplayUsableBounds(index >= 0 ? index : 0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
    scale = std::min({1.0f, kDesktopShare * static_cast<float>(bounds.w) / static_cast<float>(width_),
                      kDesktopShare * static_cast<float>(bounds.h) / static_cast<float>(height_)});
  }
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width_) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height_) * scale)));
  SDL_SetWindowSize(win, w, h);
  SDL_SetWindowPosition(win, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  // The window manager may refuse or delay the size; pointer mapping uses what the window has now, and the next
  // size event corrects it.
  SDL_GetWindowSize(win, &windowWidth_, &windowHeight_);
  if (windowWidth_ <= 0 || windowHeight_ <= 0) {
    windowWidth_ = w;
    windowHeight_ = h;
  }
}

void Display::SetScreenSaverAllowed(bool allowed) {
  if (!window_ || screenSaverAllowed_ == static_cast<int>(allowed)) return;
  screenSaverAllowed_ = allowed ? 1 : 0;
  if (allowed)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

void Display::Present() {
  if (!window_) {
    glFlush();
    return;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  const Fit f = FitInto(width_, height_, w, h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL counts rows from the bottom: the picture's offset from the drawable's top equals the one from its bottom.
  const int x0 = static_cast<int>(std::lround(f.x)), y0 = static_cast<int>(std::lround(f.y));
  const int x1 = static_cast<int>(std::lround(f.x + static_cast<float>(width_) * f.scale));
  const int y1 = static_cast<int>(std::lround(f.y + static_cast<float>(height_) * f.scale));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, RenderDevice::ScreenFramebuffer());
  glBlitFramebuffer(0, 0, RenderDevice::screenWidth(), RenderDevice::screenHeight(), x0, y0, x1, y1,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Cache().Invalidate();
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

std::vector<uint8_t> Display::ReadScreen() const {
  int w = RenderDevice::screenWidth(), h = RenderDevice::screenHeight();
  // Widening before multiplying keeps the product out of int; 1280x720 needs 3,686,400 bytes.
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, RenderDevice::ScreenFramebuffer());
  // Rows must be tightly packed to fit px. With an alignment of 8, a 3-pixel row would take 16
  // bytes instead of 12.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return px;
}

std::shared_ptr<Texture2D> Display::ReadScreenTexture() const {
  auto t = Texture2D::Create(RenderDevice::screenWidth(), RenderDevice::screenHeight(), TextureFormat::RGBA32);
  if (t->valid()) t->LoadRawTextureData(ReadScreen());
  return t;
}

bool Display::SavePNG(const std::string& path) const {
  std::vector<uint8_t> png =
      ImageCodec::EncodePNG(ReadScreen().data(), RenderDevice::screenWidth(), RenderDevice::screenHeight(), 4);
  if (png.empty()) {
    Debug::LogErrorFormat("Display: cannot write '{}'", path);
    return false;
  }
  // A capture killed mid-write leaves the previous file whole; the temporaries of earlier kills go first.
  const std::filesystem::path target(path);
  AtomicFile::RemoveStaleTemporaries(target.parent_path().empty() ? "." : target.parent_path().string(),
                                     target.filename().string());
  std::string error;
  if (!AtomicFile::Write(path, png, &error)) {
    Debug::LogErrorFormat("Display: writing '{}' failed: {}", path, error);
    return false;
  }
  return true;
}

}  // namespace engine
