/*
 * Copies the device camera's pose, and its projection if wanted, onto this object each AR update.
 * The camera is looked up once in Awake, so one added later is not picked up.
 */
#include "engine/ar/ARPoseDriver.h"

#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/GlmBridge.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace engine {

void ARPoseDriver::Awake() { camera_ = GetComponent<Camera>(); }

void ARPoseDriver::OnARUpdate(sim::ARSimulator& device) {
  const sim::SimCamera& cam = device.camera();
  transform()->SetPositionAndRotation(sim::ToEngine(cam.viewer().position), sim::ToEngine(cam.viewer().rotation));
  if (camera_ && useDeviceProjection) camera_->setProjectionMatrix(sim::ToEngine(cam.ProjectionMatrix()));
}

}  // namespace engine
