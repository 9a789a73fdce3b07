/*
 * Copies the device camera's pose to its object on each AR update; the Camera is looked up once,
 * in Awake, so one added later gets no projection.
 */
#include "engine/ar/ARPoseDriver.h"

#include "engine/ar/ARDevice.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine {

void ARPoseDriver::Awake() { camera_ = GetComponent<Camera>(); }

void ARPoseDriver::OnARUpdate(ARDevice& device) {
  const Pose pose = device.cameraPose();
  transform()->SetPositionAndRotation(pose.position, pose.rotation);
  if (camera_ && useDeviceProjection) camera_->setProjectionMatrix(device.projectionMatrix());
}

}  // namespace engine
