#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Toggle.h"
#include "src/bodytracking/ICaptureModeToggleLimitation.h"

namespace quillora {

// Keeps body-tracking capture and the depth-based occlusions (mesh, environment depth, people) from being
// switched on together: whichever side is not allowed is greyed out. A toggle is never made interactable
// when its default (the feature's availability on this device) is false.
class BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation : public engine::Behaviour,
                                                               public ICaptureModeToggleLimitation {
 public:
  engine::Ref<engine::Toggle> CaptureModeToggle;
  engine::Ref<engine::Toggle> MeshOcclusionToggle;
  engine::Ref<engine::Toggle> DepthOccusionToggle;
  engine::Ref<engine::Toggle> HumanOcclusionToggle;

  bool CaptureModeToggleDefaultInteractable() const override { return captureModeToggleDefaultInteractable_; }
  void SetCaptureModeToggleDefaultInteractable(bool v) override { captureModeToggleDefaultInteractable_ = v; }
  bool MeshOcclusionToggleDefaultInteractable() const { return meshOcclusionToggleDefaultInteractable_; }
  void SetMeshOcclusionToggleDefaultInteractable(bool v) { meshOcclusionToggleDefaultInteractable_ = v; }
  bool DepthOccusionToggleDefaultInteractable() const { return depthOccusionToggleDefaultInteractable_; }
  void SetDepthOccusionToggleDefaultInteractable(bool v) { depthOccusionToggleDefaultInteractable_ = v; }
  bool HumanOcclusionToggleDefaultInteractable() const { return humanOcclusionToggleDefaultInteractable_; }
  void SetHumanOcclusionToggleDefaultInteractable(bool v) { humanOcclusionToggleDefaultInteractable_ = v; }

  void Start() override;
  void OnDestroy() override;

 private:
  void OnCaptureModeChanged(bool captureOn);
  void MeshDepthHumanToggleFunc(bool);

  bool captureModeToggleDefaultInteractable_ = false;
  bool meshOcclusionToggleDefaultInteractable_ = false;
  bool depthOccusionToggleDefaultInteractable_ = false;
  bool humanOcclusionToggleDefaultInteractable_ = false;
  // The toggles handlers went to, so they are taken off again even if the fields change.
  std::vector<engine::Ref<engine::Toggle>> subscribed_;
};

}  // namespace quillora
