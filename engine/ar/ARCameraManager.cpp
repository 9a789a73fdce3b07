/*
 * Serves the AR camera to callers: an update while the device runs raises one frame event, and the
 * image and intrinsics are read from the device on request. Both requests pass through
 * subsystem(), which demands a running device and an enabled manager.
 */
#include "engine/ar/ARCameraManager.h"

#include <cmath>


namespace engine {

XRCameraSubsystem* ARCameraManager::subsystem() const {
  ARDevice* d = ARPlatform::device();
  return d && d->running() && isActiveAndEnabled() ? &subsystem_ : nullptr;
}

bool ARCameraManager::TryAcquireLatestCpuImage(XRCpuImage& image) {
  image.Dispose();
  if (!subsystem()) return false;
  // Not null here, since subsystem() returns null without a device.
  ARDevice* d = ARPlatform::device();
  std::shared_ptr<const CameraImageFrame> frame = d->AcquireFrame();
  if (!frame || frame->rgba.empty()) return false;
  // The frame goes along as owner of the viewed pixels; a row is width * 4 bytes.
  image = XRCpuImage(frame, frame->rgba, frame->width, frame->height, frame->width * 4, XRCpuImage::Format::RGBA32,
                     d->timestamp());
  return true;
}

bool ARCameraManager::TryGetIntrinsics(XRCameraIntrinsics& out) const {
  if (!subsystem()) return false;
  out = ARPlatform::device()->intrinsics();
  return true;
}

bool ARCameraManager::autoFocusRequested() const { return requested_; }

void ARCameraManager::setAutoFocusRequested(bool on) {
  requested_ = on;
  if (ARDevice* d = ARPlatform::device()) d->RequestAutoFocus(on);
}

bool ARCameraManager::autoFocusEnabled() const {
  ARDevice* d = ARPlatform::device();
  return d && d->autoFocusEnabled();
}

void ARCameraManager::OnARUpdate(ARDevice& device) {
  if (!device.running()) return;
  ARCameraFrameEventArgs args;
  // Seconds to whole nanoseconds, rounded: 0.5 becomes 500000000.
  args.timestampNs = static_cast<int64_t>(std::llround(device.timestamp() * 1e9));
  args.projectionMatrix = device.projectionMatrix();
  args.displayMatrix = device.displayMatrix();
  frameReceived.Invoke(args);
}

}  // namespace engine
