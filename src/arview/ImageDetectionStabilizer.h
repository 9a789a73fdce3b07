#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "src/common/IManagedTrackedImage.h"

namespace quillora {

// Samples the pose of one tracked image over a sliding window and, once the last seconds agree closely around
// their median, moves its own object to the mean pose and raises `events`, once per SetManagedTrackedImage.
// Whoever drives it calls UpdateTrackingImage (typically once a frame); it does nothing by itself.
class ImageDetectionStabilizer : public engine::Behaviour {
 public:
  enum class StabilizingState { NotInitailzed = 0, Stabilizing = 1, Stabilized = 2 };

  struct TrackedInfo {
    float timestamp = 0.0f;  // the image's lastUpdatedTime when sampled
    engine::Vector3 position;
    engine::Quaternion quaternion;
  };

  using StabilizationFinishedEvent = engine::Event<ManagedTrackedImagePtr>;

  StabilizationFinishedEvent events;
  // Oldest first.
  std::vector<TrackedInfo> TrackedInfoHistory;
  float minDuration = 3.0f;
  float maxDuration = 5.0f;
  int minDetectionCount = 60;
  float posTh = 0.05f;  // metres
  float rotTh = 3.0f;   // degrees

  const ManagedTrackedImagePtr& trackedImage() const { return _trackedImage; }
  StabilizingState stabilizingState() const { return _stabilizingState; }

  // Starts stabilising on this image. Samples of a different image are dropped so they cannot vouch for it.
  void SetManagedTrackedImage(ManagedTrackedImagePtr trackedImage);
  // Takes one sample and tests the window when it is long and full enough.
  void UpdateTrackingImage();

 private:
  ManagedTrackedImagePtr _trackedImage;
  StabilizingState _stabilizingState = StabilizingState::NotInitailzed;
};

}  // namespace quillora
