#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

class RectTransform;

// Sizes its own rectangle to the minimum or preferred size of its layout elements (a text, a group).
class ContentSizeFitter : public Behaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit() const { return horizontalFit_; }
  void setHorizontalFit(FitMode m);
  FitMode verticalFit() const { return verticalFit_; }
  void setVerticalFit(FitMode m);

  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void SetDirty();

 private:
  void Fit(int axis);
  FitMode horizontalFit_ = FitMode::Unconstrained;
  FitMode verticalFit_ = FitMode::Unconstrained;
};

}  // namespace engine
