/*
 * Draws a sprite, or a plain coloured rectangle when there is none, and reports the sprite's size
 * to the layout system. Both preferred sizes and SetNativeSize rest on PixelsPerUnit, which
 * depends on the canvas above.
 */
#include "engine/ui/Image.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::setSprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  // The sprite affects the preferred size as well as the mesh, so layout is marked too;
  // preserveAspect needs just the vertices.
  SetAllDirty();
}

void Image::setPreserveAspect(bool v) {
  if (v == preserveAspect_) return;
  preserveAspect_ = v;
  SetVerticesDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const {
  if (sprite_ && sprite_->texture()) return sprite_->texture();
  return Texture2D::whiteTexture();
}

float Image::PixelsPerUnit() const {
  float spritePpu = sprite_ ? sprite_->pixelsPerUnit() : 100;
  Canvas* c = canvas();
  float ref = c ? c->referencePixelsPerUnit : 100;
  // A sprite of 200 pixels per unit on a canvas with a reference of 100 gives 2, so 400 pixels
  // become a preferred width of 200.
  return spritePpu > 0 ? spritePpu / ref : 1;
}

float Image::preferredWidth() { return sprite_ ? sprite_->rect().width / PixelsPerUnit() : 0; }
float Image::preferredHeight() { return sprite_ ? sprite_->rect().height / PixelsPerUnit() : 0; }

void Image::SetNativeSize() {
  if (!sprite_) return;
  RectTransform* r = rectTransform();
  // With the anchors together, sizeDelta is the whole size rather than a difference from the
  // parent's.
  r->setAnchorMax(r->anchorMin());
  r->setSizeDelta({preferredWidth(), preferredHeight()});
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  Rect r = rectTransform()->rect();
  Vector4 uv = sprite_ ? sprite_->uv() : Vector4{0, 0, 1, 1};
  float x0 = r.xMin(), y0 = r.yMin(), x1 = r.xMax(), y1 = r.yMax();
  if (preserveAspect_ && sprite_ && sprite_->rect().height > 0 && r.height > 0) {
    float spriteRatio = sprite_->rect().width / sprite_->rect().height;
    float rectRatio = r.width / r.height;
    Vector2 pv = rectTransform()->pivot();
    // The sprite is relatively wider, so width limits it: ratio 2 in a 100 by 100 rectangle gives
    // height 50, and a pivot y of 0.5 puts 25 of the spare height below it.
    if (spriteRatio > rectRatio) {
      float h = r.width / spriteRatio;
      y0 += (r.height - h) * pv.y;
      y1 = y0 + h;
    } else {
      float w = r.height * spriteRatio;
      x0 += (r.width - w) * pv.x;
      x1 = x0 + w;
    }
  }
  vh.AddRect(x0, y0, x1, y1, uv.x, uv.y, uv.z, uv.w, color());
}

}  // namespace engine
