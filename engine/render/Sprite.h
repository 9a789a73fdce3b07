#pragma once

#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace engine {

class Texture2D;

// A rectangle of a texture drawn as a picture (icons, UI images). The rect is in texture pixels, origin at the
// texture's bottom left (row 0), like the texture itself.
class Sprite {
 public:
  // Null, with the reason in the log, when there is no texture or the rect does not lie inside it.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.0f);
  // The whole texture.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture);

  std::string name;
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }
  const Rect& rect() const { return rect_; }
  Vector2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // The rect in texture coordinates: (uMin, vMin, uMax, vMax).
  Vector4 uv() const;
  // The size in world units (pixels / pixelsPerUnit).
  Vector2 size() const;

 private:
  Sprite() = default;
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_ = 100.0f;
};

}  // namespace engine
