/*
 * Mirrors the device's detected planes as scene objects. Each AR update pushes the requested
 * detection mode to the device, drains its list of changes, and creates, refreshes or destroys one
 * GameObject per plane before raising a single event. planes_ ties a device plane id to its
 * ARPlane and is what lookups and raycasts read.
 */
#include "engine/ar/ARPlaneManager.h"

#include "engine/ar/ARDevice.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

TrackableId PlaneId(uint64_t id) { return {0x504C414E45ull, id}; }  // "PLANE"

}  // namespace

std::vector<ARPlane*> ARPlaneManager::trackables() const {
  std::vector<ARPlane*> out;
  for (auto& [id, ref] : planes_)
    if (ARPlane* p = ref.get()) out.push_back(p);
  return out;
}

// The map is keyed by the low half of the id alone, so the high half is compared too; without
// that, a tracked image numbered 7 would resolve to plane 7.
ARPlane* ARPlaneManager::GetPlane(TrackableId id) const {
  auto it = planes_.find(id.subId2);
  return it != planes_.end() && id.subId1 == PlaneId(0).subId1 ? it->second.get() : nullptr;
}

void ARPlaneManager::SetTrackablesActive(bool active) {
  for (ARPlane* p : trackables()) p->gameObject()->SetActive(active);
}

void ARPlaneManager::OnEnable() { ARManager::OnEnable(); }

// Stops detection but keeps the plane objects and their map entries; they stay in the scene, no
// longer updated, until OnDestroy or a later removal.
void ARPlaneManager::OnDisable() {
  ARManager::OnDisable();
  if (ARDevice* d = ARPlatform::device()) d->SetPlaneDetection(false, false, false);
  current_ = PlaneDetectionMode::None;
}

void ARPlaneManager::OnDestroy() {
  for (ARPlane* p : trackables()) Object::Destroy(p->gameObject());
  planes_.clear();
}

ARPlane* ARPlaneManager::CreatePlane(TrackableId id) {
  GameObject* go = planePrefab.get() ? Object::Instantiate(planePrefab.get()) : GameObject::Create();
  go->setName("ARPlane " + id.ToString());
  ARPlane* plane = go->GetComponent<ARPlane>();
  if (!plane) plane = go->AddComponent<ARPlane>();
  return plane;
}

void ARPlaneManager::OnARUpdate(ARDevice& device) {
  bool h = (requestedDetectionMode & PlaneDetectionMode::Horizontal) != PlaneDetectionMode::None;
  bool v = (requestedDetectionMode & PlaneDetectionMode::Vertical) != PlaneDetectionMode::None;
  bool supported = device.features().planeDetection;
  device.SetPlaneDetection(supported, h, v);
  current_ = supported ? requestedDetectionMode : PlaneDetectionMode::None;

  ARTrackableChanges changes = device.TakePlaneChanges();
  if (changes.empty()) return;
  ARPlanesChangedEventArgs args;
  // Moves the boundary out of `data`, so every call needs a fresh TryGetPlane before it.
  auto apply = [&](ARPlane* plane, ARDevicePlane& data) {
    plane->transform()->SetPositionAndRotation(data.pose.position, data.pose.rotation);
    plane->SetPlaneData(data.alignment, std::move(data.boundary), data.size);
    plane->SetTrackableState(PlaneId(data.id), TrackingState::Tracking);
  };
  ARDevicePlane data;
  for (uint64_t id : changes.added) {
    if (!device.TryGetPlane(id, data)) continue;
    ARPlane* plane = CreatePlane(PlaneId(id));
    apply(plane, data);
    planes_[id] = plane;
    args.added.push_back(plane);
  }
  for (uint64_t id : changes.updated) {
    auto it = planes_.find(id);
    if (!device.TryGetPlane(id, data) || it == planes_.end() || !it->second.get()) continue;
    apply(it->second.get(), data);
    args.updated.push_back(it->second.get());
  }
  for (uint64_t id : changes.removed) {
    auto it = planes_.find(id);
    if (it == planes_.end()) continue;
    if (ARPlane* p = it->second.get()) {
      // Handlers see the removed plane with state None. Its entry leaves the map before the event,
      // so GetPlane no longer finds it, while the pointer in args stays valid through Invoke
      // because destruction waits for the end of the frame.
      p->SetTrackableState(p->trackableId(), TrackingState::None);
      args.removed.push_back(p);
      Object::Destroy(p->gameObject());
    }
    planes_.erase(it);
  }
  planesChanged.Invoke(args);
}

}  // namespace engine
