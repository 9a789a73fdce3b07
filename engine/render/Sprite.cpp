/*
 * Checks a pixel rectangle against its texture, stores it in a shared Sprite, and later derives
 * texture coordinates and world size from it. Both Create overloads end in the first one, so its
 * checks apply to each sprite made here. The sprite shares ownership of the texture, which keeps
 * the texture alive.
 */
#include "engine/render/Sprite.h"

#include <cmath>

#include "engine/core/Debug.h"
#include "engine/render/Texture2D.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) {
    Debug::LogError("Sprite: no texture to draw from");
    return nullptr;
  }
  // Comparisons with NaN are false, so a NaN rect would slip through the range checks below.
  const bool finite =
      std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
  if (!finite || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 ||
      rect.x + rect.width > static_cast<float>(texture->width()) ||
      rect.y + rect.height > static_cast<float>(texture->height())) {
    Debug::LogErrorFormat("Sprite: rect ({}, {}, {}, {}) does not lie inside the {}x{} texture \"{}\"", rect.x, rect.y,
                          rect.width, rect.height, texture->width(), texture->height(), texture->name);
    return nullptr;
  }
  if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) pixelsPerUnit = 100.0f;
  std::shared_ptr<Sprite> s(new Sprite());
  // Read before std::move empties texture.
  s->name = texture->name;
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit;
  return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
  if (!texture) return Create(nullptr, {});
  const Rect whole(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
  return Create(std::move(texture), whole);
}

// A rect 32 pixels wide at x = 64 in a texture 256 wide runs from u = 0.25 to 0.375.
Vector4 Sprite::uv() const {
  const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  return {rect_.x / w, rect_.y / h, (rect_.x + rect_.width) / w, (rect_.y + rect_.height) / h};
}

Vector2 Sprite::size() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }

}  // namespace engine
