/*
 * Casts a ray from the first touch on each update and counts the hits; without a raycaster or
 * touch, the previous results stay.
 */
#include "src/markers/HitTest.h"

#include "engine/platform/Input.h"

namespace quillora {

using namespace engine;

void HitTest::Update() {
  ARRaycastManager* raycaster = arRaycastManager.get();
  if (!raycaster || Input::touchCount() < 1) return;
  raycaster->Raycast(Input::GetTouch(0).position, hits_, TrackableType::AllTypes);
  walkedHits_ = 0;
  for (const ARRaycastHit& hit : hits_) {
    (void)hit;
    ++walkedHits_;
  }
}

}  // namespace quillora
