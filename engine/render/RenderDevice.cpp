/*
 * Owns the process-wide OpenGL ES context state: it either creates a surfaceless EGL context on
 * first need or takes over one that a window has already made current. Queries and the offscreen
 * screen framebuffer go through EnsureContext, which does nothing once a context exists. Other
 * threads call MakeWorkerContextCurrent to get a context of their own, either created to share
 * with the headless one or taken from the list the window supplied. All of it lives in one
 * DeviceState, where a generation counter tells threads that the context they remember is out of
 * date. The main context must exist before a worker asks for one, because workers never create it.
 */
#include "engine/render/RenderDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/render/GLInternal.h"

namespace engine {
namespace {

struct DeviceState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLConfig config = EGL_NO_CONFIG_KHR;
  // True while a window owns the main context. `context` then stays EGL_NO_CONTEXT, so code asking
  // whether a context exists has to test both.
  bool adopted = false;
  // Worker contexts share with `context`; a new main context (after Shutdown) makes the old ones stale.
  std::mutex workerMutex;
  // Raised whenever the main context or the window's worker list changes. A worker that stored 2
  // and finds 4 after a shutdown and restart discards its remembered context and gets another.
  uint64_t generation = 1;
  std::thread::id mainThread;
  std::vector<EGLContext> workerContexts;
  // A window's worker contexts, and how many of them threads have taken.
  RenderDevice::WorkerContexts adoptedWorkers;
  size_t adoptedTaken = 0;
  // Remembers a failed headless creation so that later calls return at once instead of trying and
  // logging again. Shutdown and AdoptCurrentContext clear it.
  bool failed = false;
  std::string backend;
  int maxTexture = 0;
  // Requested size; fboWidth and fboHeight hold the size the framebuffer was really built with,
  // and a difference triggers a rebuild.
  int width = 640;
  int height = 480;
  GLuint fbo = 0, color = 0, depth = 0;
  int fboWidth = 0, fboHeight = 0;
};

DeviceState& State() {
  // Never destroyed: texture destructors of static objects may still ask for it at exit.
  static DeviceState* s = new DeviceState();
  return *s;
}

const char* ErrorName(GLenum e) {
  switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "GL error";
  }
}

// Each failure path undoes what was set up before it and puts the handles back to their empty
// values, since HasContext and Shutdown judge by those handles.
bool CreateHeadless(DeviceState& s) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay) s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (s.display == EGL_NO_DISPLAY) {
    Debug::LogError("Renderer: no EGL surfaceless display (is Mesa's libegl-mesa0 installed?)");
    return false;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(s.display, &major, &minor)) {
    Debug::LogErrorFormat("Renderer: eglInitialize failed (0x{:x})", eglGetError());
    s.display = EGL_NO_DISPLAY;
    return false;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(s.display, configAttribs, &config, 1, &count);
  // Surfaceless Mesa offers no configs; a configless context is fine since we only render into framebuffers.
  EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // Kept in the state because worker contexts are later created with the same config as the
  // context they share with.
  s.config = count > 0 ? config : EGL_NO_CONFIG_KHR;
  s.context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, contextAttribs);
  if (s.context == EGL_NO_CONTEXT) {
    Debug::LogErrorFormat("Renderer: cannot create a GLES 3.0 context (0x{:x})", eglGetError());
    eglTerminate(s.display);
    s.display = EGL_NO_DISPLAY;
    return false;
  }
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) {
    Debug::LogErrorFormat("Renderer: cannot make the context current (0x{:x})", eglGetError());
    eglDestroyContext(s.display, s.context);
    eglTerminate(s.display);
    s.context = EGL_NO_CONTEXT;
    s.display = EGL_NO_DISPLAY;
    return false;
  }
  s.backend = "EGL surfaceless";
  return true;
}

// Textures of a software GL and decoded images are tens of megabytes each and are made and freed on many threads.
// glibc raises its mmap threshold after such frees and then keeps the memory in per-thread arenas, so resident
// memory would climb with every model loaded. A fixed threshold maps each one apart and returns it when freed.
void KeepLargeBlocksMapped() {
#if defined(__GLIBC__)
  // The static initialiser makes the call run once however often a context is set up. 4 << 20 is
  // 4194304 bytes, so blocks from 4 MiB up get their own mapping.
  static const bool once = mallopt(M_MMAP_THRESHOLD, 4 << 20) == 1;
  (void)once;
#endif
}

// Needs the main context current on the calling thread, and runs again for each new main context
// because the attribute values below belong to the context.
void ReadLimits(DeviceState& s) {
  KeepLargeBlocksMapped();
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  // 2048 is the smallest limit GLES 3.0 allows, so it is a usable answer if the query yields
  // nothing.
  s.maxTexture = v > 0 ? v : 2048;
  // Values attributes take when a mesh has no data for them (these are context state, not per mesh).
  glVertexAttrib4f(1, 0, 0, -1, 0);
  glVertexAttrib4f(2, 1, 0, 0, 1);
  glVertexAttrib4f(4, 1, 1, 1, 1);
  // The integer setter is needed for an integer shader input; a float setter would leave its value
  // undefined.
  glVertexAttribI4ui(5, 0, 0, 0, 0);
  glVertexAttrib4f(6, 1, 0, 0, 0);
}

// Zeroing the names and sizes makes a second call harmless and forces ScreenFramebuffer to build
// anew.
void DeleteScreen(DeviceState& s) {
  if (s.fbo) glDeleteFramebuffers(1, &s.fbo);
  if (s.color) glDeleteRenderbuffers(1, &s.color);
  if (s.depth) glDeleteRenderbuffers(1, &s.depth);
  s.fbo = s.color = s.depth = 0;
  s.fboWidth = s.fboHeight = 0;
}

}  // namespace

namespace gl {
StateCache& Cache() {
  static StateCache c;
  return c;
}

bool CheckErrors(std::string_view where) {
  bool ok = true;
  // GL can hold several error flags, so one read may not empty them. The cap of 16 ends the loop
  // even if glGetError keeps reporting.
  for (int i = 0; i < 16; ++i) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    ok = false;
    Debug::LogErrorFormat("Renderer: {} in {}", ErrorName(e), where);
  }
  return ok;
}
}  // namespace gl

bool RenderDevice::EnsureContext() {
  DeviceState& s = State();
  if (s.adopted || s.context != EGL_NO_CONTEXT) return true;
  if (s.failed) return false;
  std::lock_guard lock(s.workerMutex);
  if (!CreateHeadless(s)) {
    s.failed = true;
    return false;
  }
  // The thread that gets here first becomes the main thread, and MakeWorkerContextCurrent refuses
  // it from then on.
  s.mainThread = std::this_thread::get_id();
  ++s.generation;
  ReadLimits(s);
  return true;
}

// Returns false when the caller has to do without a context: on the main thread, before a main
// context exists, or when none can be had. The thread_local values let a thread reuse its context
// on later calls.
bool RenderDevice::MakeWorkerContextCurrent() {
  DeviceState& s = State();
  thread_local EGLContext mine = EGL_NO_CONTEXT;
  thread_local uint64_t minesGeneration = 0;
  std::lock_guard lock(s.workerMutex);
  if (std::this_thread::get_id() == s.mainThread) return false;
  if (s.adopted) {
    thread_local void* adopted = nullptr;
    thread_local uint64_t adoptedGeneration = 0;
    if (!adopted || adoptedGeneration != s.generation) {
      adopted = nullptr;
      // Contexts are handed out once per generation and not returned when a thread ends. With two
      // in the list, a third thread gets false.
      if (s.adoptedTaken >= s.adoptedWorkers.contexts.size() || !s.adoptedWorkers.makeCurrent) return false;
      adopted = s.adoptedWorkers.contexts[s.adoptedTaken++];
      adoptedGeneration = s.generation;
    }
    return s.adoptedWorkers.makeCurrent(adopted);
  }
  if (s.context == EGL_NO_CONTEXT) return false;
  if (mine != EGL_NO_CONTEXT && minesGeneration == s.generation)
    return eglGetCurrentContext() == mine || eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, mine);
  EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext ctx = eglCreateContext(s.display, s.config, s.context, attribs);
  if (ctx == EGL_NO_CONTEXT) return false;
  if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    eglDestroyContext(s.display, ctx);
    return false;
  }
  s.workerContexts.push_back(ctx);
  mine = ctx;
  minesGeneration = s.generation;
  return true;
}

// The raised generation makes threads forget the window contexts they took, and the emptied list
// makes their next request return false.
void RenderDevice::ReleaseAdoptedContext() {
  DeviceState& s = State();
  std::lock_guard lock(s.workerMutex);
  ++s.generation;
  s.adoptedWorkers = {};
  s.adoptedTaken = 0;
}

bool RenderDevice::HasContext() {
  DeviceState& s = State();
  return s.adopted || s.context != EGL_NO_CONTEXT;
}

void RenderDevice::AdoptCurrentContext(std::string backendName, WorkerContexts workers) {
  DeviceState& s = State();
  std::lock_guard lock(s.workerMutex);
  ++s.generation;
  s.adoptedWorkers = std::move(workers);
  s.adoptedTaken = 0;
  if (s.context != EGL_NO_CONTEXT) {
    Debug::LogWarning("Renderer: a window took over from the headless context; objects made before are lost");
    DeleteScreen(s);
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, s.context);
    s.context = EGL_NO_CONTEXT;
  }
  s.adopted = true;
  s.failed = false;
  s.mainThread = std::this_thread::get_id();
  s.backend = std::move(backendName);
  ReadLimits(s);
}

const std::string& RenderDevice::backendName() { return State().backend; }

int RenderDevice::MaxTextureSize() {
  if (!EnsureContext()) return 0;
  return State().maxTexture;
}

// glGetString may return null, in which case that half reads "?".
std::string RenderDevice::RendererName() {
  if (!EnsureContext()) return {};
  const GLubyte* r = glGetString(GL_RENDERER);
  const GLubyte* v = glGetString(GL_VERSION);
  return std::string(r ? reinterpret_cast<const char*>(r) : "?") + " | " + (v ? reinterpret_cast<const char*>(v) : "?");
}

int RenderDevice::screenWidth() { return State().width; }
int RenderDevice::screenHeight() { return State().height; }

// Only records the size. After a change from 640x480 to 800x600, the next ScreenFramebuffer call
// sees the mismatch and rebuilds.
void RenderDevice::SetScreenSize(int width, int height) {
  DeviceState& s = State();
  if (width <= 0 || height <= 0) {
    Debug::LogErrorFormat("Renderer: screen size {}x{} refused", width, height);
    return;
  }
  s.width = width;
  s.height = height;
}

// Building leaves the new framebuffer bound, cleared and with a full viewport, while the reuse
// path above it touches no GL state, so callers should bind the result themselves. Returns 0
// without a context.
uint32_t RenderDevice::ScreenFramebuffer() {
  DeviceState& s = State();
  if (!EnsureContext()) return 0;
  if (s.fbo && s.fboWidth == s.width && s.fboHeight == s.height) return s.fbo;
  DeleteScreen(s);
  glGenRenderbuffers(1, &s.color);
  glBindRenderbuffer(GL_RENDERBUFFER, s.color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s.width, s.height);
  glGenRenderbuffers(1, &s.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.width, s.height);
  glGenFramebuffers(1, &s.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Debug::LogError("Renderer: the screen framebuffer is incomplete");
  }
  s.fboWidth = s.width;
  s.fboHeight = s.height;
  glViewport(0, 0, s.width, s.height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl::CheckErrors("screen framebuffer");
  return s.fbo;
}

void RenderDevice::Finish() {
  if (HasContext()) glFinish();
}

void RenderDevice::Shutdown() {
  DeviceState& s = State();
  std::lock_guard lock(s.workerMutex);
  // The GL objects go first, while their context still exists. HasContext takes no lock, so
  // calling it with workerMutex held cannot deadlock.
  if (HasContext()) DeleteScreen(s);
  // A context still current on its worker is only marked here; EGL frees it when the thread lets it go.
  for (EGLContext c : s.workerContexts) eglDestroyContext(s.display, c);
  s.workerContexts.clear();
  ++s.generation;
  if (s.context != EGL_NO_CONTEXT) {
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, s.context);
    s.context = EGL_NO_CONTEXT;
  }
  if (s.display != EGL_NO_DISPLAY) {
    eglTerminate(s.display);
    s.display = EGL_NO_DISPLAY;
  }
  // An adopted context is only forgotten here, not destroyed, as it belongs to the window.
  s.adopted = false;
  s.failed = false;
}

}  // namespace engine
