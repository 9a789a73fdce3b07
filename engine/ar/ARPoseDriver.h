#pragma once

#include "engine/ar/ARPlatform.h"

namespace engine {

class Camera;

// Moves its object to the device camera's pose every AR frame and, when a camera sits on the same object,
// gives it the device's projection, so rendered content lines up with the camera picture.
class ARPoseDriver : public ARManager {
 public:
  bool useDeviceProjection = true;

  void Awake() override;
  void OnARUpdate(ARDevice& device) override;
  // Before every other manager: raycasts and trackables of this frame see this frame's camera.
  int arOrder() const override { return -100; }

 private:
  Camera* camera_ = nullptr;
};

}  // namespace engine
