#pragma once

#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

namespace quillora {

// A row or a column, switchable at run time: vertical while isVertical, horizontal otherwise.
class SwichableLayoutGroup : public engine::HorizontalOrVerticalLayoutGroup {
 public:
  bool isVertical() const { return _isVertical; }
  // Only stores the axis; the next rebuild (for example after the padding is assigned) uses it.
  void setIsVertical(bool v) { _isVertical = v; }

  void CalculateLayoutInputHorizontal() override {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, _isVertical);
  }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, _isVertical); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, _isVertical); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, _isVertical); }

 private:
  bool _isVertical = true;
};

}  // namespace quillora
