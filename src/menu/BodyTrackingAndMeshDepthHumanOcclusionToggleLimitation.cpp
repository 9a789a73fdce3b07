/*
 * Wires four toggles into a two-sided interlock through their change events. Start resolves the
 * toggles and subscribes; a change of the capture toggle then sets whether the three occlusion
 * toggles can be used, and a change of an occlusion toggle sets whether capture can. The handlers
 * change interactability and leave the on/off values alone. The default flags cap each result, so
 * they have to be set before the change event that is meant to use them. OnDestroy undoes the
 * subscriptions.
 */
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"

#include "src/menu/MenuRequire.h"

namespace quillora {

using menu_detail::Require;

namespace {
constexpr const char* kOwner = "BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation";
}

void BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::Start() {
  // Every toggle is checked before any handler goes in, so a half-wired interlock never runs.
  engine::Toggle* capture = Require(CaptureModeToggle, kOwner, "CaptureModeToggle");
  engine::Toggle* mesh = Require(MeshOcclusionToggle, kOwner, "MeshOcclusionToggle");
  engine::Toggle* depth = Require(DepthOccusionToggle, kOwner, "DepthOccusionToggle");
  engine::Toggle* human = Require(HumanOcclusionToggle, kOwner, "HumanOcclusionToggle");
  capture->onValueChanged.Add(this, &BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::OnCaptureModeChanged);
  mesh->onValueChanged.Add(this, &BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::MeshDepthHumanToggleFunc);
  depth->onValueChanged.Add(this, &BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::MeshDepthHumanToggleFunc);
  human->onValueChanged.Add(this, &BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::MeshDepthHumanToggleFunc);
  subscribed_ = {capture, mesh, depth, human};
}

void BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::OnDestroy() {
  // Toggles that outlive the interlock must not call into it.
  for (auto& t : subscribed_) {
    // A toggle destroyed earlier gives null here and needs no unsubscribing.
    if (engine::Toggle* toggle = t.get()) {
      toggle->onValueChanged.Remove(this,
                                    &BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::OnCaptureModeChanged);
      // One toggle may fill several occlusion fields and so hold this handler more than once; the
      // loop removes until none is left.
      while (toggle->onValueChanged.Remove(
          this, &BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::MeshDepthHumanToggleFunc)) {}
    }
  }
  subscribed_.clear();
}

// Switching capture off returns each toggle to its default, not simply to usable.
void BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::OnCaptureModeChanged(bool captureOn) {
  Require(MeshOcclusionToggle, kOwner, "MeshOcclusionToggle")
      ->setInteractable(!captureOn && meshOcclusionToggleDefaultInteractable_);
  Require(DepthOccusionToggle, kOwner, "DepthOccusionToggle")
      ->setInteractable(!captureOn && depthOccusionToggleDefaultInteractable_);
  Require(HumanOcclusionToggle, kOwner, "HumanOcclusionToggle")
      ->setInteractable(!captureOn && humanOcclusionToggleDefaultInteractable_);
}

// The event's value is ignored because one toggle cannot decide alone: with mesh just switched off
// and depth still on, anyOn stays true and capture stays greyed out.
void BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation::MeshDepthHumanToggleFunc(bool) {
  bool anyOn = Require(MeshOcclusionToggle, kOwner, "MeshOcclusionToggle")->isOn() ||
               Require(DepthOccusionToggle, kOwner, "DepthOccusionToggle")->isOn() ||
               Require(HumanOcclusionToggle, kOwner, "HumanOcclusionToggle")->isOn();
  Require(CaptureModeToggle, kOwner, "CaptureModeToggle")
      ->setInteractable(!anyOn && captureModeToggleDefaultInteractable_);
}

}  // namespace quillora
