/*
 * Ties the device's running flag to this component being enabled, and derives the session state
 * and frame rate from that flag.
 */
#include "engine/ar/ARSession.h"

#include "engine/ar/ARDevice.h"

namespace engine {

ARSessionState ARSession::state() {
  ARDevice* d = ARPlatform::device();
  if (!d) return ARSessionState::Unsupported;
  return d->running() ? ARSessionState::SessionTracking : ARSessionState::Ready;
}

void ARSession::Reset() {
  if (ARDevice* d = ARPlatform::device()) d->ResetSession();
}

int ARSession::frameRate() const {
  ARDevice* d = ARPlatform::device();
  return d && d->running() ? 60 : 0;
}

void ARSession::OnEnable() {
  ARManager::OnEnable();
  // Acts on the device present at this moment, so ARPlatform::Start has to come before the session
  // is enabled.
  if (ARDevice* d = ARPlatform::device()) d->SetRunning(true);
}

void ARSession::OnDisable() {
  ARManager::OnDisable();
  if (ARDevice* d = ARPlatform::device()) d->SetRunning(false);
}

void ARSession::OnARUpdate(ARDevice&) {}

}  // namespace engine
