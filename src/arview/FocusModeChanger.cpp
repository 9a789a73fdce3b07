/*
 * Passes one focus request to all held cameras, skipping null references.
 */
#include "src/arview/FocusModeChanger.h"

namespace quillora {

void FocusModeChanger::Reset() {
  // Clearing first keeps a repeated Reset from listing a camera twice.
  managers.clear();
  for (engine::ARCameraManager* m : GetComponentsInChildren<engine::ARCameraManager>(true)) managers.emplace_back(m);
}

void FocusModeChanger::SetFocusMode(CameraFocusMode mode) {
  for (const auto& manager : managers)
    if (manager) manager->setAutoFocusRequested(mode == CameraFocusMode::Auto);
}

void FocusModeChanger::SetFocusMode(bool isAutoFocus) {
  SetFocusMode(isAutoFocus ? CameraFocusMode::Auto : CameraFocusMode::Fixed);
}

FocusModeChanger::CameraFocusMode FocusModeChanger::GetFocusMode() const {
  // The first entry answers for the list; if it is null, later cameras are not tried.
  if (managers.empty() || !managers.front()) return CameraFocusMode::Fixed;
  return managers.front()->autoFocusEnabled() ? CameraFocusMode::Auto : CameraFocusMode::Fixed;
}

}  // namespace quillora
