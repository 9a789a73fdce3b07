#pragma once

#include <memory>
#include <optional>

#include "engine/ar/ARDevice.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/XRCpuImage.h"
#include "engine/core/Event.h"
#include "engine/math/Matrix4x4.h"

namespace engine {

class Material;

struct ARCameraFrameEventArgs {
  std::optional<int64_t> timestampNs;
  std::optional<Matrix4x4> projectionMatrix;  // GL style for the screen, view space looking down -Z
  // Screen uv (origin bottom left) to camera-image texture uv (origin bottom left): rows 0, 1; column 2 the offset.
  std::optional<Matrix4x4> displayMatrix;
};

// Present while the camera runs (a device exists and the manager is enabled).
class XRCameraSubsystem {
 public:
  bool running() const { return true; }
};

// The AR camera: a frame event each frame, the latest image on the CPU and the focus mode.
class ARCameraManager : public ARManager {
 public:
  Event<const ARCameraFrameEventArgs&> frameReceived;
  std::shared_ptr<Material> cameraMaterial;

  // Null when AR does not run here.
  XRCameraSubsystem* subsystem() const;
  // True and a valid image when this frame has a camera picture; the caller disposes it.
  bool TryAcquireLatestCpuImage(XRCpuImage& image);
  bool TryGetIntrinsics(XRCameraIntrinsics& intrinsics) const;

  // The request goes to the device; autoFocusEnabled reports what it applied, from the next frame on.
  bool autoFocusRequested() const;
  void setAutoFocusRequested(bool on);
  bool autoFocusEnabled() const;

  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return 0; }

 private:
  bool requested_ = false;
  mutable XRCameraSubsystem subsystem_;
};

}  // namespace engine
