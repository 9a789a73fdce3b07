/*
 * Wraps one platform image and turns its life into a start event, a moving timestamp and a finish
 * event. The platform object is looked up again on each call, so the getters fall back to none,
 * null or a default size once it is gone.
 */
#include "src/markers/ManagedTrackedImage.h"

#include "engine/core/GameObject.h"

namespace quillora {

using namespace engine;

ManagedTrackedImage::ManagedTrackedImage(ARTrackedImage* trackedImage, float createdTimestamp)
    : trackedImage_(trackedImage), _createdTimestamp(createdTimestamp), _lastUpdatedTimestamp(createdTimestamp) {}

std::optional<std::string> ManagedTrackedImage::imageName() const {
  ARTrackedImage* image = trackedImage_.get();
  if (!image) return std::nullopt;
  return image->referenceImage().name();
}

Transform* ManagedTrackedImage::imageTransform() const {
  ARTrackedImage* image = trackedImage_.get();
  return image ? image->transform() : nullptr;
}

bool ManagedTrackedImage::isValid() const { return trackedImage_.get() != nullptr; }

Vector2 ManagedTrackedImage::imageSize() const {
  ARTrackedImage* image = trackedImage_.get();
  return image ? image->size() : Vector2();
}

void ManagedTrackedImage::InitializeTracking() {
  ARTrackedImage* image = trackedImage_.get();
  if (OnStartTrackingAction.empty() || !image) return;
  // A copy: a handler may outlive the platform's object it came from.
  const XRReferenceImage reference = image->referenceImage();
  // shared_from_this needs the wrapper to be owned by a shared_ptr already.
  OnStartTrackingAction.Invoke(shared_from_this(), reference);
}

void ManagedTrackedImage::OnUpdate(float timestamp) {
  ARTrackedImage* image = trackedImage_.get();
  // Outside the Tracking state the old time stays, so it marks the last update with real tracking.
  if (image && image->trackingState() == TrackingState::Tracking) _lastUpdatedTimestamp = timestamp;
}

void ManagedTrackedImage::OnFinishTracking() {
  if (!OnFinishTrackingAction.empty()) OnFinishTrackingAction.Invoke(shared_from_this());
  // Released only after the event, so finish handlers can still read the name and transform.
  trackedImage_.reset();
}

}  // namespace quillora
