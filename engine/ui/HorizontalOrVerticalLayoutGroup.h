#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

// Children in a row or a column: spacing between them, child sizes from their layout elements when the group
// controls them, spare space shared by flexible sizes (force expand counts every child as flexible 1).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return spacing_; }
  void setSpacing(float v) { SetProperty(spacing_, v); }
  bool childForceExpandWidth() const { return childForceExpandWidth_; }
  void setChildForceExpandWidth(bool v) { SetProperty(childForceExpandWidth_, v); }
  bool childForceExpandHeight() const { return childForceExpandHeight_; }
  void setChildForceExpandHeight(bool v) { SetProperty(childForceExpandHeight_, v); }
  bool childControlWidth() const { return childControlWidth_; }
  void setChildControlWidth(bool v) { SetProperty(childControlWidth_, v); }
  bool childControlHeight() const { return childControlHeight_; }
  void setChildControlHeight(bool v) { SetProperty(childControlHeight_, v); }
  bool childScaleWidth() const { return childScaleWidth_; }
  void setChildScaleWidth(bool v) { SetProperty(childScaleWidth_, v); }
  bool childScaleHeight() const { return childScaleHeight_; }
  void setChildScaleHeight(bool v) { SetProperty(childScaleHeight_, v); }
  bool reverseArrangement() const { return reverseArrangement_; }
  void setReverseArrangement(bool v) { SetProperty(reverseArrangement_, v); }

 protected:
  HorizontalOrVerticalLayoutGroup() = default;
  HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;
  // Sizes of the group along `axis` from its children, for a row (isVertical false) or a column.
  void CalcAlongAxis(int axis, bool isVertical);
  // Places the children along `axis`.
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool childForceExpand, float& min,
                     float& preferred, float& flexible);
  float spacing_ = 0;
  bool childForceExpandWidth_ = true;
  bool childForceExpandHeight_ = true;
  bool childControlWidth_ = true;
  bool childControlHeight_ = true;
  bool childScaleWidth_ = false;
  bool childScaleHeight_ = false;
  bool reverseArrangement_ = false;
};

}  // namespace engine
