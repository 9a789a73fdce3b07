#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/ar/ARCameraManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"

namespace quillora {

// The latest AR camera frame as one texture that every caller of a frame shares: acquired and converted at most
// once per frame and format. Rows are reversed on conversion, so the texture (whose row 0 is its bottom row)
// shows the camera picture upright; no rotation or scaling. Main thread only.
class ARCameraImageContainer : public engine::Behaviour {
 public:
  // Optional preview: shown every newly converted texture. Stands in for a raw-image element of the UI.
  std::function<void(const std::shared_ptr<engine::Texture2D>&)> outputTarget;

  // The frame in `format`, or null when this frame has no camera image (no camera, no picture, or a failed
  // conversion earlier in the frame). A conversion failure is thrown to the caller after the image is released.
  // The texture is replaced, never resized, when the size or format changes; the container drops its old one.
  std::shared_ptr<engine::Texture2D> GetCameraImage(engine::TextureFormat format);

  engine::ARCameraManager* arCameraManager() const { return arCameraManager_.get(); }
  const std::shared_ptr<engine::Texture2D>& cameraImageTexture() const { return cameraImageTexture_; }
  int lastAcquireTime() const { return lastAcquireTime_; }
  engine::TextureFormat lastFormat() const { return lastFormat_; }
  // The platform's timestamp of the image behind the held texture; none before the first conversion.
  std::optional<double> lastImageTimestamp() const { return lastImageTimestamp_; }

  void Awake() override;

 private:
  engine::Ref<engine::ARCameraManager> arCameraManager_;
  std::shared_ptr<engine::Texture2D> cameraImageTexture_;
  int lastAcquireTime_ = -1;
  engine::TextureFormat lastFormat_ = engine::TextureFormat::RGB24;
  // The attempt of (lastAcquireTime_, lastFormat_) gave a frame.
  bool lastAttemptSucceeded_ = false;
  std::optional<double> lastImageTimestamp_;
};

}  // namespace quillora
