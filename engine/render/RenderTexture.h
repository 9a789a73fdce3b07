#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32 = 0, Depth = 1, ARGBFloat = 11, RFloat = 14, Default = 7 };

// A colour target with an optional depth buffer (0, 16, 24 or 32 bits; 24 and 32 carry stencil).
class RenderTexture : public Texture {
 public:
  // Refused sizes (zero, negative, past the GPU maximum) log an error and give a texture that never creates.
  static std::shared_ptr<RenderTexture> Create(int width, int height, int depthBits = 24,
                                               RenderTextureFormat format = RenderTextureFormat::ARGB32);
  ~RenderTexture() override;

  int depth() const { return depthBits_; }
  RenderTextureFormat format() const { return format_; }
  // GPU objects are made on first use; Create makes them now. False when the size was refused.
  bool Create();
  void Release();
  bool IsCreated() const { return fbo_ != 0; }

  // The target that read-back reads and immediate draws go to; null is the screen.
  static std::shared_ptr<RenderTexture> active();
  static void setActive(std::shared_ptr<RenderTexture> rt);

  // Temporary pool: a released target of the same size, depth and format is handed out again;
  // one unused for a few frames is freed.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::ARGB32);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);
  // Frees pooled targets released at least `frames` frames ago (the renderer calls it once a frame).
  static void CollectTemporaries(int frames = 3);
  static int pooledCount();

  uint32_t NativeTexture() override;
  // Renderer internals.
  uint32_t Framebuffer();
  bool isFloat() const { return format_ == RenderTextureFormat::ARGBFloat || format_ == RenderTextureFormat::RFloat; }

 private:
  RenderTexture() = default;
  RenderTextureFormat format_ = RenderTextureFormat::ARGB32;
  int depthBits_ = 24;
  bool refused_ = false;
  uint32_t fbo_ = 0, color_ = 0, depthRb_ = 0;
};

}  // namespace engine
