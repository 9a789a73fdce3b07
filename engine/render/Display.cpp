#include "engine/render/Display.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/platform/AtomicFile.h"
#include "engine/render/GLInternal.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {
Display* g_current = nullptr;

std::string KeyName(SDL_Keycode k) {
  std::string n = SDL_GetKeyName(k);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n;
}
}  // namespace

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
    SDL_Window* win =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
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
    RenderDevice::AdoptCurrentContext("SDL2");
  }
  RenderDevice::SetScreenSize(d->width_, d->height_);
  RenderDevice::ScreenFramebuffer();
  Graphics::Install();
  g_current = d.get();
  Debug::LogFormat("Display: {} {}x{} on {}", d->headless_ ? "headless" : "window", d->width_, d->height_,
                   RenderDevice::RendererName());
  return d;
}

Display::~Display() {
  if (g_current == this) g_current = nullptr;
  if (window_) {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    // The video subsystem stays up until exit: quitting it unloads the GL driver libraries, which then cannot be
    // named in leak reports or reopened cleanly by a later window.
  }
}

void Display::Push(const DisplayEvent& e) {
  if (onEvent) onEvent(e);
  queue_.push_back(e);
}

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
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && e.window.data1 > 0 && e.window.data2 > 0) {
          width_ = e.window.data1;
          height_ = e.window.data2;
          RenderDevice::SetScreenSize(width_, height_);
          out.type = DisplayEventType::Resized;
          out.width = width_;
          out.height = height_;
          Push(out);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        pointerDown_ = e.type == SDL_MOUSEBUTTONDOWN;
        out.type = pointerDown_ ? DisplayEventType::PointerDown : DisplayEventType::PointerUp;
        out.x = static_cast<float>(e.button.x);
        out.y = static_cast<float>(height_ - 1 - e.button.y);
        Push(out);
        break;
      case SDL_MOUSEMOTION:
        if (!pointerDown_) break;
        out.type = DisplayEventType::PointerMoved;
        out.x = static_cast<float>(e.motion.x);
        out.y = static_cast<float>(height_ - 1 - e.motion.y);
        Push(out);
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

void Display::Resize(int width, int height) {
  if (width <= 0 || height <= 0) {
    Debug::LogErrorFormat("Display: size {}x{} refused", width, height);
    return;
  }
  width_ = width;
  height_ = height;
  if (window_) SDL_SetWindowSize(static_cast<SDL_Window*>(window_), width, height);
  RenderDevice::SetScreenSize(width, height);
  DisplayEvent e;
  e.type = DisplayEventType::Resized;
  e.width = width;
  e.height = height;
  Push(e);
}

void Display::Present() {
  if (!window_) {
    glFlush();
    return;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, RenderDevice::ScreenFramebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, RenderDevice::screenWidth(), RenderDevice::screenHeight(), 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Cache().Invalidate();
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

std::vector<uint8_t> Display::ReadScreen() const {
  int w = RenderDevice::screenWidth(), h = RenderDevice::screenHeight();
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, RenderDevice::ScreenFramebuffer());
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
