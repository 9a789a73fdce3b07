/*
 * Keeps two occlusion flags, a floor-placement flag and a debug flag, and turns them into a
 * detection mode for the plane manager and an enabled state for each plane's visualiser. The three
 * public setters store their flags first and then go over the planes that exist; planes found
 * later arrive through the planesChanged subscription, which lasts from OnEnable to OnDisable.
 */
#include "src/arview/PlaneVisibilityManager.h"

#include <cmath>

#include "engine/ar/ARPlane.h"
#include "engine/core/GameObject.h"
#include "engine/render/Renderer.h"
#include "src/arview/ARPlaneMeshVisualizer.h"

namespace quillora {

using engine::PlaneDetectionMode;

namespace {

void SetVisualizerEnabled(engine::ARPlane* plane, bool enabled) {
  if (auto* v = plane->GetComponent<ARPlaneMeshVisualizer>()) v->setEnabled(enabled);
}

// The two orientations are flags joined with OR; with both false the result is None, which asks
// for no planes.
PlaneDetectionMode Mode(bool horizontal, bool vertical) {
  return (vertical ? PlaneDetectionMode::Vertical : PlaneDetectionMode::None) |
         (horizontal ? PlaneDetectionMode::Horizontal : PlaneDetectionMode::None);
}

}  // namespace

bool PlaneVisibilityManager::IsHorizontalPlane(const engine::ARPlane& plane) {
  // The absolute value lets downward normals, such as a ceiling's, count as horizontal. A plane
  // tilted 45 degrees gives about 0.71 and passes; a wall gives about 0 and does not.
  return std::abs(engine::Vector3::Dot(plane.normal(), engine::Vector3::up)) > 0.5f;
}

void PlaneVisibilityManager::OnEnable() {
  subscribedManager_ = nullptr;
  if (!arPlaneManager) return;
  subscribedManager_ = arPlaneManager;
  planesChangedToken_ = arPlaneManager->planesChanged.Add(this, &PlaneVisibilityManager::OnPlanesChanged);
}

void PlaneVisibilityManager::OnDisable() {
  if (engine::ARPlaneManager* m = subscribedManager_.get()) m->planesChanged.Remove(planesChangedToken_);
  subscribedManager_ = nullptr;
}

void PlaneVisibilityManager::OnPlanesChanged(const engine::ARPlanesChangedEventArgs& args) {
  for (engine::ARPlane* plane : args.added) {
    if (!plane) continue;
    bool horizontal = IsHorizontalPlane(*plane);
    SetVisualizerEnabled(plane, horizontal ? horizontalPlaneOcclusionEnabled : verticalPlaneOcclusionEnabled);
  }
}

void PlaneVisibilityManager::UpdatePlaneOcclusion(bool horizontalEnabled, bool verticalEnabled) {
  horizontalPlaneOcclusionEnabled = horizontalEnabled;
  verticalPlaneOcclusionEnabled = verticalEnabled;
  // The flags are already stored, so a later call made once a manager is set still takes them into
  // account.
  if (!arPlaneManager) return;
  // Horizontal detection stays on while floor placement needs it: with both arguments false and
  // appearOnTheFloorEnabled true, the mode is Horizontal.
  arPlaneManager->requestedDetectionMode = Mode(horizontalEnabled || appearOnTheFloorEnabled, verticalEnabled);
  for (engine::ARPlane* plane : arPlaneManager->trackables()) {
    if (IsHorizontalPlane(*plane))
      SetVisualizerEnabled(plane, horizontalEnabled || (appearOnTheFloorEnabled && debugPlaneEnabled));
    else
      SetVisualizerEnabled(plane, verticalEnabled);
  }
}

void PlaneVisibilityManager::SwitchMaterial(bool showDebug) {
  debugPlaneEnabled = showDebug;
  if (!arPlaneManager) return;
  const std::shared_ptr<engine::Material>& material = showDebug ? debugMaterial : occlusionMaterial;
  if (engine::GameObject* prefab = arPlaneManager->planePrefab.get())
    if (auto* r = prefab->GetComponent<engine::Renderer>()) r->setSharedMaterial(material);
  for (engine::ARPlane* plane : arPlaneManager->trackables()) {
    if (auto* r = plane->GetComponent<engine::Renderer>()) r->setSharedMaterial(material);
    // Vertical planes are left alone because their visibility does not depend on the debug flag.
    if (IsHorizontalPlane(*plane))
      SetVisualizerEnabled(plane, horizontalPlaneOcclusionEnabled || (showDebug && appearOnTheFloorEnabled));
  }
}

void PlaneVisibilityManager::UpdateAppearMode(bool appearOnTheFloor) {
  appearOnTheFloorEnabled = appearOnTheFloor;
  if (!arPlaneManager) return;
  // The assignment replaces the whole mode, so the vertical flag has to be passed again or
  // vertical detection would stop.
  arPlaneManager->requestedDetectionMode =
      Mode(appearOnTheFloor || horizontalPlaneOcclusionEnabled, verticalPlaneOcclusionEnabled);
  for (engine::ARPlane* plane : arPlaneManager->trackables())
    if (IsHorizontalPlane(*plane))
      SetVisualizerEnabled(plane, horizontalPlaneOcclusionEnabled || (appearOnTheFloor && debugPlaneEnabled));
}

}  // namespace quillora
