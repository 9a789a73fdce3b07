/*
 * Switches the device on and off with the component and derives state and frame rate from whether
 * it runs. SetRunning is called just on enabling and disabling, so the platform must be started
 * before the session is enabled.
 */
#include "engine/ar/ARSession.h"

#include "engine/ar/sim/ARSimulator.h"

namespace engine {

ARSessionState ARSession::state() {
  sim::ARSimulator* d = ARPlatform::device();
  if (!d) return ARSessionState::Unsupported;
  return d->running() ? ARSessionState::SessionTracking : ARSessionState::Ready;
}

void ARSession::Reset() {
  if (sim::ARSimulator* d = ARPlatform::device()) d->ResetSession();
}

int ARSession::frameRate() const {
  sim::ARSimulator* d = ARPlatform::device();
  return d && d->running() ? 60 : 0;
}

void ARSession::OnEnable() {
  ARManager::OnEnable();
  if (sim::ARSimulator* d = ARPlatform::device()) d->SetRunning(true);
}

void ARSession::OnDisable() {
  ARManager::OnDisable();
  if (sim::ARSimulator* d = ARPlatform::device()) d->SetRunning(false);
}

void ARSession::OnARUpdate(sim::ARSimulator&) {}

}  // namespace engine
