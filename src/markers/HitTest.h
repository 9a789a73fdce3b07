#pragma once

#include <vector>

#include "engine/ar/ARRaycastManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace quillora {

// Experiment: raycasts the first touch against everything the platform detects and walks the hits. Nothing in
// the app uses it.
class HitTest : public engine::Behaviour {
 public:
  engine::Ref<engine::ARRaycastManager> arRaycastManager;

  void Update() override;
  // Hits the last raycast walked (for a debugger or a test).
  int walkedHits() const { return walkedHits_; }

 private:
  std::vector<engine::ARRaycastHit> hits_;
  int walkedHits_ = 0;
};

}  // namespace quillora
