#pragma once

#include "engine/ar/ARTypes.h"
#include "engine/core/Behaviour.h"

namespace engine {

// Something the AR platform tracks, on its own GameObject whose transform follows the trackable's pose.
class ARTrackable : public Behaviour {
 public:
  TrackableId trackableId() const { return id_; }
  TrackingState trackingState() const { return state_; }
  Pose pose() const;

  // Platform side.
  void SetTrackableState(TrackableId id, TrackingState state) {
    id_ = id;
    state_ = state;
  }

 private:
  TrackableId id_;
  TrackingState state_ = TrackingState::None;
};

}  // namespace engine
