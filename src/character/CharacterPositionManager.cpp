/*
 * Merges two placement sources, the tracked marker and the plane pointer, into one availability
 * signal and one placement. Each handler recomputes CanInitPosition from both sources and hands
 * the result to the invoker. InitTransform tries the marker first and falls back to the pointer.
 */
#include "src/character/CharacterPositionManager.h"

#include "src/character/CharacterPositonInitializer.h"

namespace quillora {

void CharacterPositionManager::OnEnable() {
  if (!planePointer) return;
  subscribedPointer_ = planePointer;
  planePointer->OnTransformAvailabilityChanged().Add(this, &CharacterPositionManager::OnTransformAvailabilityChanged);
}

void CharacterPositionManager::OnDisable() {
  // The pointer subscribed to, even if the field was changed since.
  if (PlanePointer* p = subscribedPointer_.get())
    p->OnTransformAvailabilityChanged().Remove(this, &CharacterPositionManager::OnTransformAvailabilityChanged);
  subscribedPointer_ = nullptr;
}

// The argument is ignored on purpose of the merge: losing the pointer must not report false while
// a marker is tracked.
void CharacterPositionManager::OnTransformAvailabilityChanged(bool) {
  canInitPositionStateChangedInvoker.TryInvoke(CanInitPosition());
}

void CharacterPositionManager::OnAnchorMarkerDetected(ManagedTrackedImagePtr image) {
  trackedImage = std::move(image);
  canInitPositionStateChangedInvoker.TryInvoke(CanInitPosition());
}

void CharacterPositionManager::OnAnchorMarkerRemoved(ManagedTrackedImagePtr) {
  trackedImage = nullptr;
  canInitPositionStateChangedInvoker.TryInvoke(CanInitPosition());
}

CharacterPositionManager::PositionSource CharacterPositionManager::InitTransform() {
  if (trackedImage) {
    // A marker whose tracking has just finished has no pose any more; the pointer may still serve.
    if (engine::Transform* image = trackedImage->imageTransform()) {
      // For a lying marker 0.2 high, the anchor moves 0.2 + 0.1 = 0.3 toward the marker's back and
      // 0.4 down.
      CharacterPositonInitializer::UpdatePos(characterAnchor.get(), image, trackedImage->imageSize(),
                                             {0.0f, 0.4f, 0.2f});
      return PositionSource::Anchor;
    }
  }
  if (engine::Transform* point = planePointer ? planePointer->point() : nullptr) {
    // Zero size and offsets put the anchor exactly on the point, so only its facing is worked out.
    CharacterPositonInitializer::UpdatePos(characterAnchor.get(), point, {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    return PositionSource::Pointer;
  }
  return PositionSource::Unknown;
}

}  // namespace quillora
