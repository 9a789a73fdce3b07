#pragma once

#include <vector>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARTypes.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace quillora {

// Switches every AR camera it holds between auto and fixed focus, so several cameras stay alike. Bound to scene
// controls: the bool form suits toggles, the two named ones buttons.
class FocusModeChanger : public engine::Behaviour {
 public:
  using CameraFocusMode = engine::CameraFocusMode;

  // Scene-set; Reset fills it.
  std::vector<engine::Ref<engine::ARCameraManager>> managers;

  // Editor set-up: every AR camera manager on this object and below it, inactive ones included.
  void Reset();

  void SetFocusMode(CameraFocusMode mode);
  void SetFocusMode(bool isAutoFocus);
  void SetToAutoFocus() { SetFocusMode(CameraFocusMode::Auto); }
  void SetToFixedFocus() { SetFocusMode(CameraFocusMode::Fixed); }
  // What the first camera's device has applied (may lag the last request by a frame). Fixed without a camera.
  CameraFocusMode GetFocusMode() const;
};

}  // namespace quillora
