/*
 * Asks the container for an RGB24 camera texture on every update and logs its size, skipping the
 * frame when either is missing.
 */
#include "src/bodytracking/PoseTracking/ARImageVisualizer.h"

#include "engine/core/Debug.h"
#include "src/arview/ARCameraImageContainer.h"

namespace quillora {

void ARImageVisualizer::Update() {
  ARCameraImageContainer* container = arCameraImageContainer.get();
  if (!container) return;
  auto texture = container->GetCameraImage(engine::TextureFormat::RGB24);
  if (texture) engine::Debug::LogFormat("Image Size: ({0}, {1})", texture->width(), texture->height());
}

}  // namespace quillora
