#pragma once

#include <cstdint>
#include <vector>

#include "engine/ar/ARDevice.h"
#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/WorldScene.h"

namespace engine::sim {

using engine::CameraImageFrame;

// Where the simulator gets its camera pictures. The renderer gives real rendered frames; the software source
// below ray casts flat colours so the pipeline has pixels without a GPU.
class ICameraImageSource {
 public:
  virtual ~ICameraImageSource() = default;
  // Fills `out` at the sensor's image size for the camera's pose. False when no frame could be made.
  virtual bool Render(const WorldScene& scene, const SimCamera& camera, CameraImageFrame& out) = 0;
  // The session's time before each Render: what moves in the world (the person) is drawn where it is then.
  virtual void SetSceneTime(double /*seconds*/) {}
};

// Ray casts every pixel against the world's surfaces and the person's boxes: flat colours, QR prints with their
// modules.
class SoftwareCameraImageSource : public ICameraImageSource {
 public:
  bool Render(const WorldScene& scene, const SimCamera& camera, CameraImageFrame& out) override;
  void SetSceneTime(double seconds) override { time_ = seconds; }

 private:
  double time_ = 0.0;
};

}  // namespace engine::sim
