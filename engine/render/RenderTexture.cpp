/*
 * Makes offscreen render targets whose GL objects appear on first use, and keeps the process-wide
 * active target and a pool of temporaries. The static Create only checks and records size and
 * format; the member Create, reached through Framebuffer, NativeTexture or setActive, builds the
 * framebuffer, and Release deletes it so that it can be built again. A nonzero fbo_ marks a built
 * target, and refused_ one that will not be built. Each GetTemporary needs a matching
 * ReleaseTemporary before CollectTemporaries can drop the pool entry.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/render/GLInternal.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTarget.h"

namespace engine {
namespace {

struct PoolEntry {
  std::shared_ptr<RenderTexture> rt;
  bool inUse;
  int releasedFrame;
};

struct RTState {
  std::shared_ptr<RenderTexture> active;
  std::vector<PoolEntry> pool;
};

// The state is never deleted, so the textures it holds are not destroyed, and make no GL calls,
// during static destruction at exit.
RTState& RT() {
  static RTState* s = new RTState();
  return *s;
}

}  // namespace

namespace detail {
ActiveTarget CurrentReadTarget() {
  ActiveTarget t;
  auto& a = RT().active;
  // A refused or released target has no framebuffer, so reads fall through to the screen although
  // RenderTexture::active still returns that target.
  if (a && a->IsCreated()) {
    t.fbo = a->Framebuffer();
    t.width = a->width();
    t.height = a->height();
    t.isFloat = a->isFloat();
    return t;
  }
  t.fbo = RenderDevice::ScreenFramebuffer();
  t.width = RenderDevice::screenWidth();
  t.height = RenderDevice::screenHeight();
  return t;
}
}  // namespace detail

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, int depthBits, RenderTextureFormat format) {
  std::shared_ptr<RenderTexture> rt(new RenderTexture());
  int maxSize = RenderDevice::EnsureContext() ? RenderDevice::MaxTextureSize() : 16384;
  if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
    Debug::LogErrorFormat("RenderTexture: size {}x{} refused (each side must be 1 to {})", width, height, maxSize);
    rt->refused_ = true;
    return rt;
  }
  rt->width_ = width;
  rt->height_ = height;
  rt->depthBits_ = depthBits;
  // Default is stored as ARGB32. GetTemporary maps it the same way before comparing, so both
  // spellings find the same pooled target.
  rt->format_ = format == RenderTextureFormat::Default ? RenderTextureFormat::ARGB32 : format;
  rt->wrapU_ = rt->wrapV_ = TextureWrapMode::Clamp;
  return rt;
}

RenderTexture::~RenderTexture() { Release(); }

bool RenderTexture::Create() {
  if (fbo_) return true;
  if (refused_ || !RenderDevice::EnsureContext()) return false;
  GLint internal = GL_RGBA8;
  GLenum fmt = GL_RGBA, type = GL_UNSIGNED_BYTE;
  // Made lazily, possibly in the middle of a pass: put the caller's target back afterwards.
  GLint prevFbo = 0, prevViewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  glGetIntegerv(GL_VIEWPORT, prevViewport);
  // The calls below change bindings and masks directly in GL, so state remembered by the cache can
  // no longer be relied on.
  gl::Cache().Invalidate();
  if (format_ == RenderTextureFormat::ARGBFloat) {
    internal = GL_RGBA32F;
    type = GL_FLOAT;
  }
  if (format_ == RenderTextureFormat::RFloat) {
    internal = GL_R32F;
    fmt = GL_RED;
    type = GL_FLOAT;
  }
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // A Depth target gets no colour texture, so NativeTexture returns 0 for it even when creation
  // succeeds.
  if (format_ != RenderTextureFormat::Depth) {
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, fmt, type, nullptr);
    ApplySamplerState(false);
    samplerDirty_ = false;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  }
  if (depthBits_ > 0 || format_ == RenderTextureFormat::Depth) {
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    // Requests of 24 and 32 bits both give 24-bit depth with stencil; smaller ones give 16-bit
    // depth. A Depth format asked for with 0 bits therefore still gets a 16-bit buffer.
    bool stencil = depthBits_ >= 24;
    glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depthRb_);
  }
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Debug::LogErrorFormat("RenderTexture {}x{}: framebuffer incomplete (0x{:x})", width_, height_, status);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    Release();
    // Set after the cleanup so that later calls return false at once instead of building and
    // logging the same failure again.
    refused_ = true;
    return false;
  }
  // Fresh targets start cleared, not with whatever the driver had.
  glViewport(0, 0, width_, height_);
  glClearColor(0, 0, 0, 0);
  glClearDepthf(1);
  // glClear obeys the write masks, so a mask left off by an earlier draw would keep old contents
  // in the new target.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | (depthRb_ ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
  glViewport(prevViewport[0], prevViewport[1], prevViewport[2], prevViewport[3]);
  gl::CheckErrors("RenderTexture::Create");
  return true;
}

void RenderTexture::Release() {
  // Without a context there is nothing to delete from; the names are only forgotten, so a later
  // Create starts afresh.
  if (!RenderDevice::HasContext()) {
    fbo_ = color_ = depthRb_ = 0;
    return;
  }
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
  fbo_ = color_ = depthRb_ = 0;
}

uint32_t RenderTexture::Framebuffer() {
  Create();
  return fbo_;
}

uint32_t RenderTexture::NativeTexture() {
  if (!Create()) return 0;
  // Sampler changes wait until the texture is next asked for. The bind here goes around the cache,
  // hence the invalidation.
  if (samplerDirty_ && color_) {
    glBindTexture(GL_TEXTURE_2D, color_);
    ApplySamplerState(false);
    samplerDirty_ = false;
    gl::Cache().Invalidate();
  }
  return color_;
}

std::shared_ptr<RenderTexture> RenderTexture::active() { return RT().active; }

void RenderTexture::setActive(std::shared_ptr<RenderTexture> rt) {
  if (rt) rt->Create();
  RT().active = std::move(rt);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits,
                                                           RenderTextureFormat format) {
  if (format == RenderTextureFormat::Default) format = RenderTextureFormat::ARGB32;
  // A reused target is not cleared here, so it can still hold its previous user's image. Size,
  // depth and format must match exactly; a larger free target is not used.
  for (auto& e : RT().pool) {
    if (!e.inUse && e.rt->width() == width && e.rt->height() == height && e.rt->depth() == depthBits &&
        e.rt->format() == format) {
      e.inUse = true;
      return e.rt;
    }
  }
  auto rt = Create(width, height, depthBits, format);
  if (rt->refused_) return rt;
  rt->name = "TempBuffer";
  RT().pool.push_back({rt, true, 0});
  return rt;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
  if (!rt) return;
  for (auto& e : RT().pool) {
    if (e.rt == rt) {
      if (!e.inUse) Debug::LogWarning("RenderTexture::ReleaseTemporary: released twice");
      e.inUse = false;
      e.releasedFrame = Time::frameCount();
      return;
    }
  }
}

void RenderTexture::CollectTemporaries(int frames) {
  int now = Time::frameCount();
  // The use count of 1 means that only the pool still holds the target, so one kept by a caller or
  // set as active survives. With frames at 3, a target released in frame 10 can go from frame 13.
  std::erase_if(RT().pool, [&](const PoolEntry& e) {
    return !e.inUse && now - e.releasedFrame >= frames && e.rt.use_count() == 1;
  });
}

int RenderTexture::pooledCount() { return static_cast<int>(RT().pool.size()); }

}  // namespace engine
