#pragma once

#include <memory>

#include "engine/ar/ARCameraManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture2D.h"
#include "engine/tasks/Task.h"
#include "engine/ui/RawImage.h"

namespace quillora {

// Experiment: decodes a QR code straight from the camera image and shows the camera picture and the code drawn
// again. Nothing in the app uses it.
class GetCameraImage : public engine::Behaviour {
 public:
  engine::Ref<engine::ARCameraManager> arCameraManager;
  engine::Ref<engine::RawImage> rawImage;
  std::shared_ptr<engine::Texture2D> cameraImageTexture;
  engine::SharedTask<void> ReadQRCodeTask;
  // The picture decoded when there is no camera (CPU-readable RGBA32).
  std::shared_ptr<engine::Texture2D> debugTexture;
  std::shared_ptr<engine::Texture2D> qrCodeOutputTexture;
  engine::Ref<engine::RawImage> qrCodeImage;

  static constexpr int kOutputSide = 256;

  void Update() override;

 private:
  engine::Task<void> ReadQRCode(std::shared_ptr<engine::Texture2D> texture);
};

}  // namespace quillora
