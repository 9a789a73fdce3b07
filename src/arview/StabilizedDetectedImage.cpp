/*
 * Copies the raw image's pose to the reference object once, then answers name, size and validity
 * from the raw image but the transform from the reference object.
 */
#include "src/arview/StabilizedDetectedImage.h"

namespace quillora {

StabilizedDetectedImage::StabilizedDetectedImage(ManagedTrackedImagePtr rawManagedTrackedImage,
                                                 engine::GameObject* referenceObj)
    : rawManagedTrackedImage_(std::move(rawManagedTrackedImage)), referenceObj_(referenceObj) {
  // With either one missing no pose is copied, and the accessors below cope with the null.
  if (!rawManagedTrackedImage_ || !referenceObj) return;
  if (engine::Transform* image = rawManagedTrackedImage_->imageTransform())
    referenceObj->transform()->SetPositionAndRotation(image->position(), image->rotation());
}

std::optional<std::string> StabilizedDetectedImage::imageName() const {
  return rawManagedTrackedImage_ ? rawManagedTrackedImage_->imageName() : std::nullopt;
}

// Validity follows the raw image alone, so it can be true while imageTransform returns null.
bool StabilizedDetectedImage::isValid() const { return rawManagedTrackedImage_ && rawManagedTrackedImage_->isValid(); }

engine::Vector2 StabilizedDetectedImage::imageSize() const {
  return rawManagedTrackedImage_ ? rawManagedTrackedImage_->imageSize() : engine::Vector2();
}

engine::Transform* StabilizedDetectedImage::imageTransform() const {
  engine::GameObject* o = referenceObj_.get();
  return o ? o->transform() : nullptr;
}

}  // namespace quillora
