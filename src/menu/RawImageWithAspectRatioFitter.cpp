/*
 * Wraps a raw image and its aspect-ratio fitter so that assigning a texture also updates the
 * ratio. Awake finds both components on the same object, and the other methods forward to the
 * image through Require, so they need Awake to have run or the fields to be set.
 */
#include "src/menu/RawImageWithAspectRatioFitter.h"

#include "engine/render/Texture.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

using menu_detail::Require;

namespace {
constexpr const char* kOwner = "RawImageWithAspectRatioFitter";
}

void RawImageWithAspectRatioFitter::Awake() {
  rawImage = GetComponent<engine::RawImage>();
  aspectRatioFitter = GetComponent<engine::AspectRatioFitter>();
}

std::shared_ptr<engine::Texture> RawImageWithAspectRatioFitter::texture() const {
  return Require(rawImage, kOwner, "rawImage")->texture();
}

// The image is updated first, even with null, which clears its texture. A 1920 by 1080 texture
// then gives the fitter 1.78; the height test prevents a division by zero.
void RawImageWithAspectRatioFitter::setTexture(std::shared_ptr<engine::Texture> t) {
  Require(rawImage, kOwner, "rawImage")->setTexture(t);
  // No texture has no ratio; the fitter keeps the last one.
  if (t && t->height() > 0)
    Require(aspectRatioFitter, kOwner, "aspectRatioFitter")
        ->setAspectRatio(static_cast<float>(t->width()) / static_cast<float>(t->height()));
}

std::shared_ptr<engine::Texture> RawImageWithAspectRatioFitter::mainTexture() const {
  return Require(rawImage, kOwner, "rawImage")->mainTexture();
}

engine::Rect RawImageWithAspectRatioFitter::uvRect() const { return Require(rawImage, kOwner, "rawImage")->uvRect(); }

void RawImageWithAspectRatioFitter::setUvRect(const engine::Rect& r) {
  Require(rawImage, kOwner, "rawImage")->setUvRect(r);
}

}  // namespace quillora
