#pragma once

// Renderer internals: where draws go and where read-back reads from.
#include <cstdint>

namespace engine::detail {

struct ActiveTarget {
  uint32_t fbo = 0;
  int width = 0;
  int height = 0;
  bool isFloat = false;
};

// RenderTexture::active, else the screen framebuffer.
ActiveTarget CurrentReadTarget();

}  // namespace engine::detail
