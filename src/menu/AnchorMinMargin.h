#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"
#include "src/common/IScreenRotaionListener.h"
#include "src/common/OrientationValuePair.h"

namespace quillora {

// Clamps its rectangle's anchors into a margin box chosen by orientation. The clamp only narrows.
class AnchorMinMargin : public engine::Behaviour, public IScreenRotaionListener {
 public:
  struct Margin {
    engine::Vector2 minMargin;  // lowest allowed anchor minimum
    engine::Vector2 maxMargin;  // highest allowed anchor maximum
  };
  class OrientationMarginPair : public OrientationValuePair<Margin> {
   public:
    using OrientationValuePair<Margin>::OrientationValuePair;
  };

  OrientationMarginPair orientationMarginPair;

  void OnScreenRotated(engine::ScreenOrientation currentOrientation, engine::ScreenOrientation) override;
};

using OrientationMarginPair = AnchorMinMargin::OrientationMarginPair;

}  // namespace quillora
