/*
 * Ties canvas scaler settings to the orientation changer: the base class picks the portrait or
 * landscape record and passes it to SetObjectPrams with the scaler found on the same object.
 */
#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "src/menu/UIObjectChanger.h"

namespace quillora {

struct CanvasScalerParam {
  engine::Vector2 referenceResolution{800, 600};
  engine::CanvasScaler::ScreenMatchMode screenMatchMode = engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
  // Blend weight for the sizing: 0 uses the width alone, 1 the height alone.
  float match = 0;
};

class OrientationMatchParamsPair : public OrientationValuePair<CanvasScalerParam> {
 public:
  using OrientationValuePair<CanvasScalerParam>::OrientationValuePair;
};

// Canvas scaler settings per orientation; in MatchWidthOrHeight it also sizes `rectTransform` to the screen in
// reference units.
class UICanvasScalerChanger : public UIObjectChanger<engine::CanvasScaler, CanvasScalerParam> {
 public:
  // Needed as soon as a record in MatchWidthOrHeight mode is applied.
  engine::Ref<engine::RectTransform> rectTransform;
  OrientationMatchParamsPair orientationMatchParamsPair;

  CanvasScalerParam GetObjectPrams(engine::CanvasScaler* scaler) override;
  void SetObjectPrams(engine::CanvasScaler* scaler, const CanvasScalerParam& params) override;
  // Returned by reference, so the base class's setters change the stored pair.
  OrientationValuePair<CanvasScalerParam>& orientationObjectParamsPair() override { return orientationMatchParamsPair; }
};

}  // namespace quillora
