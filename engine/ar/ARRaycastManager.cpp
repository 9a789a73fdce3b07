/*
 * Answers raycasts from two sources: the device supplies plane and feature point hits, while
 * tracked images are intersected here. Device plane ids are resolved to components through the
 * plane manager, and both sets are merged and sorted by distance.
 */
#include "engine/ar/ARRaycastManager.h"

#include <algorithm>
#include <cmath>

#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/ARDevice.h"
#include "engine/core/GameObject.h"

namespace engine {

bool ARRaycastManager::Raycast(Vector2 screenPoint, std::vector<ARRaycastHit>& hits, TrackableType types) {
  hits.clear();
  ARDevice* d = ARPlatform::device();
  if (!d) return false;
  return Raycast(d->ScreenPointToRay(screenPoint), hits, types);
}

bool ARRaycastManager::Raycast(const Ray& ray, std::vector<ARRaycastHit>& hits, TrackableType types) {
  hits.clear();
  ARDevice* d = ARPlatform::device();
  // A unit direction has squared length 1, so this turns away zero or badly shortened directions;
  // the distances below count as metres only for a unit direction.
  if (!d || !d->running() || ray.direction.sqrMagnitude() < 0.5f) return false;

  ARPlaneManager* pm = ARPlatform::planeManager();
  for (const ARDeviceRaycastHit& h : d->Raycast(ray, types)) {
    ARRaycastHit hit;
    hit.pose = h.pose;
    hit.distance = h.distance;
    hit.hitType = h.type;
    if (h.type == TrackableType::FeaturePoint) {
      hits.push_back(hit);
      continue;
    }
    if (h.plane != 0 && pm) {
      // The high half must equal the one ARPlaneManager gives its ids, or no plane is found.
      if (ARPlane* p = pm->GetPlane({0x504C414E45ull, h.plane})) {
        hit.trackable = p;
        hit.trackableId = p->trackableId();
      }
    }
    // A plane hit needs its plane; an estimated hit stands alone.
    if (h.type != TrackableType::PlaneEstimated && !hit.trackable) continue;
    hits.push_back(hit);
  }
  if (HasAny(types, TrackableType::Image)) {
    if (ARTrackedImageManager* im = ARPlatform::trackedImageManager()) {
      for (ARTrackedImage* img : im->trackables()) {
        if (img->trackingState() != TrackingState::Tracking) continue;
        Transform* t = img->transform();
        Vector3 n = t->up();
        float denom = Vector3::Dot(n, ray.direction);
        // The ray runs parallel to the picture, and the division below would blow up. Taking the
        // absolute value lets hits from behind the picture count as well.
        if (std::fabs(denom) < 1e-8f) continue;
        // Ray-plane distance: from 2 m above a flat picture, looking straight down, the dot
        // products are -2 and -1, giving 2.
        float dist = Vector3::Dot(t->position() - ray.origin, n) / denom;
        // Written as a negation so that NaN is rejected along with hits behind the origin.
        if (!(dist > 0.0f)) continue;
        Vector3 p = ray.GetPoint(dist);
        // In the picture's local frame its height runs along Z, hence size.y against l.z: a 0.2 x
        // 0.1 picture accepts x within 0.1 and z within 0.05 of the centre.
        Vector3 l = Quaternion::Inverse(t->rotation()) * (p - t->position());
        Vector2 size = img->size();
        if (std::fabs(l.x) > size.x * 0.5f || std::fabs(l.z) > size.y * 0.5f) continue;
        ARRaycastHit hit;
        hit.pose = {p, t->rotation()};
        hit.distance = dist;
        hit.hitType = TrackableType::Image;
        hit.trackable = img;
        hit.trackableId = img->trackableId();
        hits.push_back(hit);
      }
    }
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const ARRaycastHit& a, const ARRaycastHit& b) { return a.distance < b.distance; });
  return !hits.empty();
}

}  // namespace engine
