#pragma once

#include <map>
#include <vector>

#include "engine/ar/ARPlane.h"
#include "engine/ar/ARPlatform.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;

struct ARPlanesChangedEventArgs {
  std::vector<ARPlane*> added;
  std::vector<ARPlane*> updated;
  std::vector<ARPlane*> removed;  // their objects are destroyed at the end of the frame
};

// Detects planes while enabled. Each plane gets an object made from `planePrefab` (or an empty one), with an
// ARPlane on it; planesChanged reports the frame's added, updated and removed planes once, when any changed.
class ARPlaneManager : public ARManager {
 public:
  Event<const ARPlanesChangedEventArgs&> planesChanged;
  Ref<GameObject> planePrefab;

  PlaneDetectionMode requestedDetectionMode = PlaneDetectionMode::Horizontal | PlaneDetectionMode::Vertical;
  // What the device detects now: the request where the device detects planes at all, applied each frame.
  PlaneDetectionMode currentDetectionMode() const { return current_; }

  std::vector<ARPlane*> trackables() const;
  size_t trackableCount() const { return planes_.size(); }
  ARPlane* GetPlane(TrackableId id) const;
  // Activates or deactivates every plane's object.
  void SetTrackablesActive(bool active);

  void OnEnable() override;
  void OnDisable() override;
  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return 10; }
  void OnDestroy() override;

 private:
  ARPlane* CreatePlane(TrackableId id);
  std::map<uint64_t, Ref<ARPlane>> planes_;
  PlaneDetectionMode current_ = PlaneDetectionMode::None;
};

}  // namespace engine
