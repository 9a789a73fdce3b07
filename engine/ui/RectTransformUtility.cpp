/*
 * Casts a screen point onto the plane of a UI rectangle and carries the hit from world space into
 * the rectangle's local space, where containment is tested. The opposite path projects world
 * corners to the screen and boxes them. Nothing is kept between calls, and a null camera means
 * that world x and y already are screen pixels.
 */
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/math/Ray.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  if (!rect) return false;
  Vector3 origin, dir;
  if (camera) {
    Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    origin = ray.origin;
    dir = ray.direction;
  } else {
    // Without a camera the ray starts far down the z axis and runs along +z, so the hit keeps the
    // screen point's x and y even on a tilted rectangle.
    origin = {screenPoint.x, screenPoint.y, -100000.0f};
    dir = {0, 0, 1};
  }
  const Transform* t = rect->transform();
  Vector3 normal = t->rotation() * Vector3::back;
  Vector3 p0 = t->position();
  float denom = Vector3::Dot(normal, dir);
  // The ray runs almost parallel to the plane; dividing would give a huge or infinite distance.
  // worldPoint stays unwritten.
  if (std::fabs(denom) < 1e-8f) return false;
  // For an unrotated plane at z = 0 and the camera-less ray, this gives 100000. The normal's sign
  // cancels out.
  float dist = Vector3::Dot(p0 - origin, normal) / denom;
  worldPoint = origin + dir * dist;
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  Vector3 w;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, w)) return false;
  Vector3 l = rect->transform()->InverseTransformPoint(w);
  localPoint = {l.x, l.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  Rect r = rect->rect();
  // All four edges count as inside.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  Vector3 s = camera->WorldToScreenPoint(worldPoint);
  return {s.x, s.y};
}

Rect RectTransformUtility::ScreenRect(const RectTransform* rect, const Camera* camera) {
  Vector3 c[4];
  rect->GetWorldCorners(c);
  Vector2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (auto& w : c) {
    Vector2 s = WorldToScreenPoint(camera, w);
    mn = Vector2::Min(mn, s);
    mx = Vector2::Max(mx, s);
  }
  return Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

Rect RectTransformUtility::PixelAdjustRect(const RectTransform* rect) { return ScreenRect(rect, nullptr); }

}  // namespace engine
