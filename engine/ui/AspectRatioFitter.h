#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

// Keeps its rectangle at a width ÷ height ratio: one side follows the other, or it fits inside or envelopes
// the parent's rectangle (centred, anchors stretched).
class AspectRatioFitter : public Behaviour, public ILayoutSelfController {
 public:
  enum class AspectMode {
    None = 0,
    WidthControlsHeight = 1,
    HeightControlsWidth = 2,
    FitInParent = 3,
    EnvelopeParent = 4
  };
  AspectMode aspectMode() const { return aspectMode_; }
  void setAspectMode(AspectMode m);
  float aspectRatio() const { return aspectRatio_; }
  // Kept within [0.001, 1000].
  void setAspectRatio(float r);

  void SetLayoutHorizontal() override { UpdateRect(); }
  void SetLayoutVertical() override {}
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void SetDirty();
  void UpdateRect();

 private:
  AspectMode aspectMode_ = AspectMode::None;
  float aspectRatio_ = 1;
};

}  // namespace engine
