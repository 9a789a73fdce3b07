#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// The GLES 3.0 context and the screen's offscreen framebuffer. Main thread only, except MakeWorkerContextCurrent.
//
// The screen is always an offscreen framebuffer of the screen size: headless runs read it back directly,
// and a window blits it to its own framebuffer on Present, so read-back works the same in both.
class RenderDevice {
 public:
  // Makes a context current: the one a window adopted, else a headless EGL surfaceless one (Mesa).
  // False (with an error in the log) when no context can be made.
  static bool EnsureContext();
  static bool HasContext();
  // Contexts a window backend made beside its own, sharing its objects, for workers: one is handed to each worker
  // thread that asks, and `makeCurrent` makes it current on the calling thread.
  struct WorkerContexts {
    std::vector<void*> contexts;
    std::function<bool(void* context)> makeCurrent;
  };
  // Used by a window backend: the caller's context is current now; the renderer uses it from here on.
  static void AdoptCurrentContext(std::string backendName, WorkerContexts workers = {});
  // Used by a window backend before it deletes its contexts: no worker takes one from here on.
  static void ReleaseAdoptedContext();
  static const std::string& backendName();

  static int MaxTextureSize();
  static std::string RendererName();

  static int screenWidth();
  static int screenHeight();
  // Resizes the screen framebuffer (contents are lost).
  static void SetScreenSize(int width, int height);
  // GL name of the screen framebuffer; creates it on first use.
  static uint32_t ScreenFramebuffer();

  // Off the main thread: makes current on the calling thread a context of its own that shares textures and buffers
  // with the main one (made once per thread, or one of the window's worker contexts), so workers can upload what they
  // decoded. False on the main thread, before the main context exists, and when a window gave no (more) worker
  // contexts: the caller then leaves its GL work to the main thread. Objects made there are complete for the main
  // thread once the worker has called Finish.
  static bool MakeWorkerContextCurrent();

  // Waits until the GPU has finished every submitted command (benchmarks, read-back).
  static void Finish();
  // Drops the headless context and every screen object (tests that want a fresh device).
  static void Shutdown();
};

}  // namespace engine
