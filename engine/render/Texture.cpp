/*
 * Keeps filter and wrap settings as plain values and turns them into GL parameters later. The
 * setters make no GL call; a real change raises samplerDirty_. A subclass then binds its texture
 * and calls ApplySamplerState.
 */
#include "engine/render/Texture.h"

#include "engine/render/GLInternal.h"

namespace engine {
namespace {
GLint GLWrap(TextureWrapMode m) {
  switch (m) {
    case TextureWrapMode::Repeat: return GL_REPEAT;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    // GLES has no mirror-once; clamping is the closest.
    case TextureWrapMode::Clamp:
    case TextureWrapMode::MirrorOnce: return GL_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}
}  // namespace

void Texture::setFilterMode(FilterMode m) {
  if (m != filter_) samplerDirty_ = true;
  filter_ = m;
}

void Texture::setWrapModeUV(TextureWrapMode u, TextureWrapMode v) {
  if (u != wrapU_ || v != wrapV_) samplerDirty_ = true;
  wrapU_ = u;
  wrapV_ = v;
}

// The texture must already be bound to GL_TEXTURE_2D. Without mips the minifying filter must not
// be a mipmap one, since GL treats a texture lacking those levels as incomplete.
void Texture::ApplySamplerState(bool hasMips) const {
  GLint mag = filter_ == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint min = mag;
  if (hasMips) {
    if (filter_ == FilterMode::Point)
      min = GL_NEAREST_MIPMAP_NEAREST;
    else if (filter_ == FilterMode::Bilinear)
      min = GL_LINEAR_MIPMAP_NEAREST;
    else
      min = GL_LINEAR_MIPMAP_LINEAR;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLWrap(wrapU_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLWrap(wrapV_));
}

}  // namespace engine
