/*
 * Each Update casts a ray from the screen centre, moves the pointer to the closest upward
 * horizontal plane hit and turns the renderer on, or turns it off when there is none. The renderer
 * flag is the state the rest is derived from: point() and the availability event both read it, so
 * it is set before listeners are told. Awake has to run first, since Update uses the cached
 * transform without a null check.
 */
#include "src/character/PlanePointer.h"

#include "engine/ar/ARPlane.h"
#include "engine/platform/Screen.h"
#include "src/common/ZanthMerlis/EngineObjectExtensions.h"

namespace quillora {

using engine::ARRaycastHit;

void PlanePointer::Awake() {
  thisRenderer = GetComponent<engine::Renderer>();
  arRaycastHits.clear();
  thisTransform = transform();
  if (thisRenderer) thisRenderer->setEnabled(enabled());
}

bool PlanePointer::isTransformAvailable() const { return thisRenderer && thisRenderer->enabled(); }

engine::Transform* PlanePointer::point() const { return enabled() && isTransformAvailable() ? thisTransform : nullptr; }

void PlanePointer::updateLastTransformAvailable() {
  transformAvailabilityStateChangeInvoker.TryInvoke(isTransformAvailable());
}

void PlanePointer::Update() {
  // Cleared here too, so hits of an earlier frame never stand in for a raycast that could not run.
  arRaycastHits.clear();
  if (arRaycastManager) {
    const engine::Vector2 centre(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f);
    arRaycastManager->Raycast(centre, arRaycastHits, engine::TrackableType::PlaneWithinPolygon);
  }

  const ARRaycastHit* nearest = nullptr;
  for (const ARRaycastHit& hit : arRaycastHits) {
    const auto* plane = dynamic_cast<const engine::ARPlane*>(hit.trackable);
    if (!plane || plane->alignment() != engine::PlaneAlignment::HorizontalUp) continue;
    // On equal distances the earlier hit stays: hits at 2, 1 and 1 give the second one.
    if (!nearest || !(nearest->distance <= hit.distance)) nearest = &hit;
  }

  if (nearest) {
    if (thisRenderer) thisRenderer->setEnabled(true);
    thisTransform->setPosition(nearest->pose.position);
    if (lookAtTarget)
      ZanthMerlis::EngineObjectExtensions::LookAtOnlyHorizontal(thisTransform, lookAtTarget->position());
  } else if (thisRenderer) {
    thisRenderer->setEnabled(false);
  }
  updateLastTransformAvailable();
}

void PlanePointer::OnDisable() {
  if (thisRenderer) thisRenderer->setEnabled(false);
  updateLastTransformAvailable();
}

}  // namespace quillora
