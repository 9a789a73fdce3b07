#pragma once

#include <vector>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARTrackable.h"
#include "engine/ar/ARTypes.h"
#include "engine/math/Ray.h"

namespace engine {

struct ARRaycastHit {
  TrackableId trackableId;
  Pose pose;
  float distance = 0.0f;  // metres from the ray's origin
  TrackableType hitType = TrackableType::None;
  ARTrackable* trackable = nullptr;  // the plane or image hit; null for estimated planes and feature points
};

// Raycasts against what the AR platform has detected.
class ARRaycastManager : public ARManager {
 public:
  // Screen point in pixels, origin at the bottom left. `hits` is cleared on every call, then filled nearest first
  // with the hits of the requested types. True when there is at least one hit.
  bool Raycast(Vector2 screenPoint, std::vector<ARRaycastHit>& hits,
               TrackableType trackableTypes = TrackableType::AllTypes);
  // A ray in world space.
  bool Raycast(const Ray& ray, std::vector<ARRaycastHit>& hits, TrackableType trackableTypes = TrackableType::AllTypes);

  void OnARUpdate(ARDevice&) override {}
};

}  // namespace engine
