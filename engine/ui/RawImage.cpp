/*
 * Draws one texture as a single quad over the rectangle, with uvRect choosing the part shown;
 * changed values mark the vertices dirty.
 */
#include "engine/ui/RawImage.h"

#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void RawImage::setTexture(std::shared_ptr<Texture> t) {
  if (t == texture_) return;
  texture_ = std::move(t);
  SetVerticesDirty();
}

void RawImage::setUvRect(const Rect& r) {
  if (r == uvRect_) return;
  uvRect_ = r;
  SetVerticesDirty();
}

// Falls back to the white texture so that the quad still has something to draw.
std::shared_ptr<Texture> RawImage::mainTexture() const {
  return texture_ ? texture_ : std::static_pointer_cast<Texture>(Texture2D::whiteTexture());
}

void RawImage::SetNativeSize() {
  if (!texture_) return;
  RectTransform* r = rectTransform();
  // With both anchors equal, sizeDelta is the size itself. A texture 256 wide with a uvRect width
  // of 0.5 becomes 128 wide.
  r->setAnchorMax(r->anchorMin());
  r->setSizeDelta({texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  Rect r = rectTransform()->rect();
  vh.AddRect(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uvRect_.xMin(), uvRect_.yMin(), uvRect_.xMax(), uvRect_.yMax(),
             color());
}

}  // namespace engine
