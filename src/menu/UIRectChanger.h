/*
 * Keeps rectangle settings for portrait and landscape and applies the matching record on a
 * rotation. The base class finds the RectTransform and selects the record; SetObjectPrams hands
 * both to the static setter.
 */
#pragma once

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"
#include "src/menu/UIObjectChanger.h"

namespace quillora {

// The defaults describe a 100 x 100 rectangle centred in its parent, as both anchors and the pivot
// lie in the middle.
struct RectTransformParams {
  // The maximum comes before the minimum, and the getter fills the record by position; swapping
  // the two would compile and exchange the anchors.
  engine::Vector2 anchorMax{0.5f, 0.5f};
  engine::Vector2 anchorMin{0.5f, 0.5f};
  // x, y: the anchored position; width, height: the size delta.
  engine::Rect rect{0, 0, 100, 100};
  engine::Vector2 pivot{0.5f, 0.5f};
};

class OrientationRectTransformParamsPair : public OrientationValuePair<RectTransformParams> {
 public:
  using OrientationValuePair<RectTransformParams>::OrientationValuePair;
};

class UIRectChanger : public UIObjectChanger<engine::RectTransform, RectTransformParams> {
 public:
  OrientationRectTransformParamsPair orientationRectTransformParamsPair;

  static RectTransformParams GetRectTransformParams(engine::RectTransform* rect);
  static void SetRectTransformParams(engine::RectTransform* rect, const RectTransformParams& params);

  RectTransformParams GetObjectPrams(engine::RectTransform* rect) override { return GetRectTransformParams(rect); }
  void SetObjectPrams(engine::RectTransform* rect, const RectTransformParams& params) override {
    SetRectTransformParams(rect, params);
  }
  OrientationValuePair<RectTransformParams>& orientationObjectParamsPair() override {
    return orientationRectTransformParamsPair;
  }
};

}  // namespace quillora
