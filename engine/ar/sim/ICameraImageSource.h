#pragma once

#include <cstdint>
#include <vector>

#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/WorldScene.h"

namespace engine::sim {

// One camera frame as the sensor delivers it: RGBA, 8 bits a channel, tightly packed, row 0 the top of the
// picture; depth in metres along the optical axis per pixel, 0 where nothing was hit. personDepth is the same where
// the person is seen (0 where it is not, or where something stands in front of it); empty when the world has no
// person or the source made no depth.
struct CameraImageFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::vector<float> depth;
  std::vector<float> personDepth;
};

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
