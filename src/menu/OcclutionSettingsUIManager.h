#pragma once

#include <vector>

#include "engine/ar/ARSession.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "src/arview/DepthOcclusionManager.h"
#include "src/arview/MeshOcclusionManager.h"
#include "src/arview/PlaneVisibilityManager.h"
#include "src/menu/BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation.h"

namespace quillora {

// The occlusion settings panel: six toggles and a reset button that drive the three occlusion managers.
// Nothing is persisted; every start begins from the toggles as the scene sets them.
class OcclutionSettingsUIManager : public engine::Behaviour {
 public:
  engine::Ref<engine::ARSession> arSession;
  engine::Ref<PlaneVisibilityManager> planeVisibilityManager;
  engine::Ref<DepthOcclusionManager> depthOcclusionManager;
  engine::Ref<MeshOcclusionManager> meshOcclusionManager;
  engine::Ref<engine::Button> deletePlanesButton;
  engine::Ref<engine::Toggle> horizontalPlaneOcclusionToggle;
  engine::Ref<engine::Toggle> verticalPlaneOcclusionToggle;
  engine::Ref<engine::Toggle> meshOcclusionToggle;
  engine::Ref<engine::Toggle> humanOcclusionToggle;
  engine::Ref<engine::Toggle> depthOcclusionToggle;
  engine::Ref<engine::Toggle> showOcclusionMeshToggle;
  engine::Ref<BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation> toggleLimitation;

  // Set-up step (scene building only): fills every reference from the loaded scene, inactive objects
  // included; throws std::runtime_error when a named object or its control is missing.
  void Reset();

  void UpdatePlaneOcclusion();
  void UpdateDepthOcclusion();
  void UpdateMeshOcclusion();
  void ResetArSession();

  void Start() override;
  void OnDestroy() override;

 private:
  void OnShowOcclusionChanged(bool show);
  void OnPlaneToggleChanged(bool) { UpdatePlaneOcclusion(); }
  void OnDepthToggleChanged(bool) { UpdateDepthOcclusion(); }
  void OnMeshToggleChanged(bool) { UpdateMeshOcclusion(); }

  // Where handlers went, so they are taken off when the panel goes before its controls.
  engine::Ref<engine::Button> subscribedButton_;
  engine::EventToken buttonToken_ = 0;
  std::vector<engine::Ref<engine::Toggle>> subscribedToggles_;
};

}  // namespace quillora
