/*
 * On the frame the first touch begins, casts a ray from the middle of the screen, wherever the
 * finger is, and keeps the hits.
 */
#include "src/arview/ARPlatformTest/ARHitTest.h"

#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"

namespace quillora {

void ARHitTest::Update() {
  if (engine::Input::touchCount() < 1 || engine::Input::GetTouch(0).phase != engine::TouchPhase::Began) return;
  if (!arRaycastManager) return;
  const engine::Vector2 centre(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f);
  arRaycastManager->Raycast(centre, arRaycastHits, engine::TrackableType::Planes);
}

}  // namespace quillora
