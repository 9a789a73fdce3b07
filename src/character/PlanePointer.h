#pragma once

#include <vector>

#include "engine/ar/ARRaycastManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"
#include "src/common/ZanthMerlis/StateChangeInvoker.h"

namespace quillora {

// The marker in the AR view that follows where the screen centre meets a detected upward-facing plane, turned
// about world up toward `lookAtTarget`. Its renderer's enabled flag is its availability: shown only while there
// is such a hit; listeners hear each change once.
class PlanePointer : public engine::Behaviour {
 public:
  engine::Ref<engine::ARRaycastManager> arRaycastManager;  // scene
  engine::Ref<engine::Transform> lookAtTarget;             // scene
  std::vector<engine::ARRaycastHit> arRaycastHits;

  bool isTransformAvailable() const;
  // The pointer's transform while this component and its renderer are enabled, else null.
  engine::Transform* point() const;
  engine::Event<bool>& OnTransformAvailabilityChanged() {
    return transformAvailabilityStateChangeInvoker.OnStateChanged();
  }

  void updateLastTransformAvailable();

  void Awake() override;
  void Update() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Renderer> thisRenderer;
  engine::Transform* thisTransform = nullptr;
  ZanthMerlis::StateChangeInvoker<bool> transformAvailabilityStateChangeInvoker{false};
};

}  // namespace quillora
