#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "src/character/PlanePointer.h"
#include "src/common/ZanthMerlis/StateChangeInvoker.h"
#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// Chooses where the character stands: in front of the character marker while it is tracked, else on the plane
// pointer. Tells whether any placement exists (each real change raised once) and moves the anchor there.
class CharacterPositionManager : public engine::Behaviour {
 public:
  enum class PositionSource { Unknown = 0, Anchor = 1, Pointer = 2, DebugAnchor = 3 };

  engine::Ref<engine::Transform> characterAnchor;  // scene: the transform the character hangs under
  engine::Ref<PlanePointer> planePointer;          // scene
  ManagedTrackedImagePtr trackedImage;             // the character marker while tracked

  bool CanInitByTrackedImage() const { return trackedImage != nullptr; }
  bool CanInitByPlanePointer() const { return planePointer && planePointer->isTransformAvailable(); }
  bool CanInitPosition() const { return CanInitByTrackedImage() || CanInitByPlanePointer(); }
  engine::Event<bool>& OnInitPositionStateChanged() { return canInitPositionStateChangedInvoker.OnStateChanged(); }

  void OnTransformAvailabilityChanged(bool state);
  void OnAnchorMarkerDetected(ManagedTrackedImagePtr image);
  // Clears the marker whichever image is passed.
  void OnAnchorMarkerRemoved(ManagedTrackedImagePtr image);
  // Places characterAnchor and tells which source it used; Unknown leaves the anchor where it is.
  PositionSource InitTransform();

  void OnEnable() override;
  void OnDisable() override;

 private:
  ZanthMerlis::StateChangeInvoker<bool> canInitPositionStateChangedInvoker{false};
  engine::Ref<PlanePointer> subscribedPointer_;
};

}  // namespace quillora
