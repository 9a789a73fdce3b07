#pragma once

#include <vector>

#include "engine/ar/ARRaycastManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace quillora {

// Platform check: a new touch raycasts from the screen centre against every kind of plane. The hits stay in
// arRaycastHits for whoever inspects them; nothing else uses them.
class ARHitTest : public engine::Behaviour {
 public:
  engine::Ref<engine::ARRaycastManager> arRaycastManager;
  std::vector<engine::ARRaycastHit> arRaycastHits;

  void Update() override;
};

}  // namespace quillora
