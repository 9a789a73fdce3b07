#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };

// Base of GPU textures (Texture2D, RenderTexture). Textures are shared assets held by shared_ptr.
class Texture {
 public:
  virtual ~Texture() = default;
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  std::string name;

  int width() const { return width_; }
  int height() const { return height_; }
  FilterMode filterMode() const { return filter_; }
  void setFilterMode(FilterMode m);
  TextureWrapMode wrapMode() const { return wrapU_; }
  TextureWrapMode wrapModeU() const { return wrapU_; }
  TextureWrapMode wrapModeV() const { return wrapV_; }
  void setWrapMode(TextureWrapMode m) { setWrapModeUV(m, m); }
  void setWrapModeUV(TextureWrapMode u, TextureWrapMode v);

  // Renderer internals: the GL texture to sample (0 when it has none yet).
  virtual uint32_t NativeTexture() = 0;

 protected:
  Texture() = default;
  // Applies filter and wrap to the bound GL texture.
  void ApplySamplerState(bool hasMips) const;
  int width_ = 0;
  int height_ = 0;
  FilterMode filter_ = FilterMode::Bilinear;
  TextureWrapMode wrapU_ = TextureWrapMode::Repeat;
  TextureWrapMode wrapV_ = TextureWrapMode::Repeat;
  bool samplerDirty_ = true;
};

}  // namespace engine
