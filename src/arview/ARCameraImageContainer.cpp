#include "src/arview/ARCameraImageContainer.h"

#include "engine/ar/XRCpuImage.h"
#include "engine/core/Time.h"

namespace quillora {

void ARCameraImageContainer::Awake() { arCameraManager_ = GetComponent<engine::ARCameraManager>(); }

std::shared_ptr<engine::Texture2D> ARCameraImageContainer::GetCameraImage(engine::TextureFormat format) {
  const int frame = engine::Time::frameCount();
  // Callers later in a frame get what the first got; after a failure that is none, not an older frame.
  if (frame - lastAcquireTime_ <= 0 && format == lastFormat_)
    return lastAttemptSucceeded_ ? cameraImageTexture_ : nullptr;
  lastAcquireTime_ = frame;
  lastFormat_ = format;
  lastAttemptSucceeded_ = false;

  engine::ARCameraManager* manager = arCameraManager_.get();
  if (!manager || !manager->subsystem()) return nullptr;
  engine::XRCpuImage image;
  if (!manager->TryAcquireLatestCpuImage(image)) return nullptr;

  // A new texture becomes the held one only once a frame is converted into it.
  std::shared_ptr<engine::Texture2D> target = cameraImageTexture_;
  if (!target || target->width() != image.width() || target->height() != image.height() || target->format() != format)
    target = engine::Texture2D::Create(image.width(), image.height(), format, false);

  const double timestamp = image.timestamp();
  {
    const engine::XRCpuImage::ConversionParams params(image, format, engine::XRCpuImage::Transformation::MirrorX);
    try {
      image.Convert(params, target->GetRawTextureData());
    } catch (...) {
      image.Dispose();
      throw;
    }
    image.Dispose();
  }

  cameraImageTexture_ = std::move(target);
  lastImageTimestamp_ = timestamp;
  cameraImageTexture_->Apply(false);
  lastAttemptSucceeded_ = true;
  if (outputTarget) outputTarget(cameraImageTexture_);
  return cameraImageTexture_;
}

}  // namespace quillora
