#pragma once

namespace quillora {

// The interlock between the capture-mode toggle and the mesh, depth and people occlusion toggles, as the capture
// panel drives it: whether the capture toggle may be used by default.
class ICaptureModeToggleLimitation {
 public:
  virtual ~ICaptureModeToggleLimitation() = default;
  virtual void SetCaptureModeToggleDefaultInteractable(bool interactable) = 0;
  virtual bool CaptureModeToggleDefaultInteractable() const = 0;
};

}  // namespace quillora
