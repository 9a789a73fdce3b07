/*
 * Serves the simulated device's camera to AR code. Each OnARUpdate turns the device's time and
 * matrices into one frameReceived event, while images and intrinsics are pulled on demand. Both
 * pulls ask subsystem() first, so they fail unless a device exists and runs and this manager is
 * active and enabled.
 */
#include "engine/ar/ARCameraManager.h"

#include <cmath>

#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/GlmBridge.h"

namespace engine {

XRCameraSubsystem* ARCameraManager::subsystem() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d && d->running() && isActiveAndEnabled() ? &subsystem_ : nullptr;
}

bool ARCameraManager::TryAcquireLatestCpuImage(XRCpuImage& image) {
  // Disposed before the checks, so a failed call does not leave an earlier picture in the caller's
  // hands.
  image.Dispose();
  if (!subsystem()) return false;
  sim::ARSimulator* d = ARPlatform::device();
  std::shared_ptr<const sim::CameraImageFrame> frame = d->AcquireFrame();
  if (!frame || frame->rgba.empty()) return false;
  // Four bytes per RGBA pixel: a row 640 pixels wide has a stride of 2560.
  image = XRCpuImage(frame, frame->rgba, frame->width, frame->height, frame->width * 4, XRCpuImage::Format::RGBA32,
                     d->timestamp());
  return true;
}

bool ARCameraManager::TryGetIntrinsics(XRCameraIntrinsics& out) const {
  if (!subsystem()) return false;
  const sim::WorldCamera& c = ARPlatform::device()->world().device.camera;
  out = {sim::ToEngine(c.focalLength), sim::ToEngine(c.principalPoint), {c.imageSize.x, c.imageSize.y}};
  return true;
}

bool ARCameraManager::autoFocusRequested() const { return requested_; }

void ARCameraManager::setAutoFocusRequested(bool on) {
  requested_ = on;
  if (sim::ARSimulator* d = ARPlatform::device()) d->RequestAutoFocus(on);
}

bool ARCameraManager::autoFocusEnabled() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d && d->autoFocusEnabled();
}

void ARCameraManager::OnARUpdate(sim::ARSimulator& device) {
  if (!device.running()) return;
  ARCameraFrameEventArgs args;
  // Seconds to nanoseconds, rounded rather than cut: 1.5 becomes 1500000000.
  args.timestampNs = static_cast<int64_t>(std::llround(device.timestamp() * 1e9));
  args.projectionMatrix = sim::ToEngine(device.camera().ProjectionMatrix());
  args.displayMatrix = sim::ToEngine(device.camera().DisplayMatrix());
  frameReceived.Invoke(args);
}

}  // namespace engine
