#pragma once

#include <memory>

#include "engine/ar/ARPlaneManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace quillora {

// Chooses which plane orientations the platform detects and which detected planes are drawn (as occluders, or
// visibly in debug). A plane is drawn while its visualiser (ARPlaneMeshVisualizer) is enabled.
class PlaneVisibilityManager : public engine::Behaviour {
 public:
  engine::Ref<engine::ARPlaneManager> arPlaneManager;  // scene reference
  std::shared_ptr<engine::Material> debugMaterial;
  std::shared_ptr<engine::Material> occlusionMaterial;
  bool horizontalPlaneOcclusionEnabled = false;
  bool verticalPlaneOcclusionEnabled = false;
  // Horizontal planes are detected even without horizontal occlusion (and drawn in debug).
  bool appearOnTheFloorEnabled = false;
  bool debugPlaneEnabled = false;

  void UpdatePlaneOcclusion(bool horizontalEnabled, bool verticalEnabled);
  void SwitchMaterial(bool showDebug);
  void UpdateAppearMode(bool appearOnTheFloorEnabled);

  // The normal is within 60 degrees of straight up or down.
  static bool IsHorizontalPlane(const engine::ARPlane& plane);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnPlanesChanged(const engine::ARPlanesChangedEventArgs& args);
  // The manager subscribed to, so disabling unsubscribes from that one even if the reference changed since.
  engine::Ref<engine::ARPlaneManager> subscribedManager_;
  engine::EventToken planesChangedToken_{};
};

}  // namespace quillora
