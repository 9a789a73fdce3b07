#pragma once

#include <memory>

#include "engine/ar/sim/ICameraImageSource.h"

namespace engine::sim {

// Renders the world with the GPU renderer, offscreen at the sensor's image size through its intrinsics, and
// reads the colour back (and, unless turned off, a linear depth pass: metres along the optical axis). The world's
// geometry never enters a scene: it is drawn by command buffers into the source's own targets, so no app camera
// can show it. Needs a GL context (RenderDevice::EnsureContext); Render fails without one.
class RenderedCameraImageSource : public ICameraImageSource {
 public:
  RenderedCameraImageSource();
  ~RenderedCameraImageSource() override;

  bool Render(const WorldScene& scene, const SimCamera& camera, CameraImageFrame& out) override;

  // The depth pass costs a second render and read-back (a third for a world with a person, drawn alone for its
  // stencil); a frame without it has empty depths.
  void SetRenderDepth(bool on) { renderDepth_ = on; }
  bool renderDepth() const { return renderDepth_; }

  void SetSceneTime(double seconds) override { time_ = seconds; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool renderDepth_ = true;
  double time_ = 0.0;
};

// The rendered source when a GL context exists (the app's display made one), the software one otherwise. It does
// not make a context itself, so CPU-only runs stay on the software source.
std::unique_ptr<ICameraImageSource> MakeDefaultCameraImageSource();

}  // namespace engine::sim
