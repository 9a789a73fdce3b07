#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool childForceExpand, float& min, float& preferred,
                                                    float& flexible) {
  if (!controlSize) {
    min = child->sizeDelta()[axis];
    preferred = min;
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding().horizontal() : padding().vertical();
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool useScale = axis == 0 ? childScaleWidth_ : childScaleHeight_;
  bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  bool alongOtherAxis = isVertical ^ (axis == 1);
  for (RectTransform* child : rectChildren_) {
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (useScale) {
      float s = child->transform()->localScale()[axis];
      min *= s;
      preferred *= s;
      flexible *= s;
    }
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing_;
      totalPreferred += preferred + spacing_;
      totalFlexible += flexible;
    }
  }
  if (!alongOtherAxis && !rectChildren_.empty()) {
    totalMin -= spacing_;
    totalPreferred -= spacing_;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = rectTransform()->rect().size()[axis];
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool useScale = axis == 0 ? childScaleWidth_ : childScaleHeight_;
  bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  size_t count = rectChildren_.size();
  auto childAt = [&](size_t i) { return rectChildren_[reverseArrangement_ ? count - 1 - i : i]; };

  if (alongOtherAxis) {
    float innerSize = size - (axis == 0 ? padding().horizontal() : padding().vertical());
    for (size_t i = 0; i < count; ++i) {
      RectTransform* child = childAt(i);
      float min, preferred, flexible;
      GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
      float scaleFactor = useScale ? child->transform()->localScale()[axis] : 1.0f;
      float upper = flexible > 0 ? size : preferred;
      float required = innerSize < min ? min : (innerSize > upper ? upper : innerSize);
      float startOffset = GetStartOffset(axis, required * scaleFactor);
      if (controlSize) {
        SetChildAlongAxisWithScale(child, axis, startOffset, required, scaleFactor);
      } else {
        float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
        SetChildAlongAxisWithScale(child, axis, startOffset + offsetInCell, scaleFactor);
      }
    }
    return;
  }

  float pos = axis == 0 ? padding().left : padding().top;
  float itemFlexibleMultiplier = 0;
  float surplus = size - GetTotalPreferredSize(axis);
  if (surplus > 0) {
    if (GetTotalFlexibleSize(axis) == 0)
      pos = GetStartOffset(axis,
                           GetTotalPreferredSize(axis) - (axis == 0 ? padding().horizontal() : padding().vertical()));
    else if (GetTotalFlexibleSize(axis) > 0)
      itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
  }
  float minMaxLerp = 0;
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    minMaxLerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
  for (size_t i = 0; i < count; ++i) {
    RectTransform* child = childAt(i);
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    float scaleFactor = useScale ? child->transform()->localScale()[axis] : 1.0f;
    float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxisWithScale(child, axis, pos, childSize, scaleFactor);
    } else {
      float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
      SetChildAlongAxisWithScale(child, axis, pos + offsetInCell, scaleFactor);
    }
    pos += childSize * scaleFactor + spacing_;
  }
}

}  // namespace engine
