#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Camera;
class RectTransform;

// Screen points against UI rectangles. Screen points are pixels from the bottom-left corner; for overlay
// canvases (camera null) canvas world space is screen space.
class RectTransformUtility {
 public:
  // The point on the rectangle's plane under the screen point, in its local space; false when the ray misses
  // the plane.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector3& worldPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* camera);
  static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint);
  // Axis-aligned screen rectangle around the four world corners.
  static Rect PixelAdjustRect(const RectTransform* rect);
  static Rect ScreenRect(const RectTransform* rect, const Camera* camera);
};

}  // namespace engine
