#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ui/LayoutGroup.h"

namespace engine {

// Children in a row or a column: spacing between them, child sizes from their layout elements when the group
// controls them, spare space shared by flexible sizes (force expand counts every child as flexible 1).
// It keeps each child's sizes and places: a pass asks only the children a change reached, and moves only the
// children whose place changed.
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
  HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup& o)
      : LayoutGroup(o),
        spacing_(o.spacing_),
        childForceExpandWidth_(o.childForceExpandWidth_),
        childForceExpandHeight_(o.childForceExpandHeight_),
        childControlWidth_(o.childControlWidth_),
        childControlHeight_(o.childControlHeight_),
        childScaleWidth_(o.childScaleWidth_),
        childScaleHeight_(o.childScaleHeight_),
        reverseArrangement_(o.reverseArrangement_) {}
  // Sizes of the group along `axis` from its children, for a row (isVertical false) or a column.
  void CalcAlongAxis(int axis, bool isVertical);
  // Places the children along `axis`.
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  using Sizes = std::array<float, 3>;  // min, preferred, flexible (force expand applied, scale not)
  // What one axis knows from the last passes.
  struct AxisCache {
    bool valid = false;
    uint64_t membersVersion = 0;
    uint64_t epoch = 0;
    bool isVertical = false;
    bool controlSize = false, forceExpand = false;
    float combinedPadding = 0, spacing = 0;
    Sizes totals{};             // before preferred is raised to min
    std::vector<Sizes> sizes;   // per child taking part
    std::vector<float> places;  // per child: where the last placement started it along the axis
    // The run that last read sizes: which children it read, whether it read them all, and the first child in
    // placing order whose sizes changed.
    uint64_t calcRun = 0;
    bool readAll = false;
    std::vector<size_t> read;
    size_t changedFrom = 0;
    // The last placement's inputs.
    bool placed = false;
    uint64_t placedMembers = 0;
    bool placedVertical = false, placedReverse = false;
    float placedSize = 0;
    Sizes placedShare{};  // start, share of spare space, min-to-preferred blend
  };

  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool childForceExpand, float& min,
                     float& preferred, float& flexible);
  Sizes ReadChild(size_t member, int axis);
  void SumTotals(int axis, bool alongOtherAxis);
  // Children whose layout elements are not the toolkit's own: their sizes may follow other objects, so every
  // pass asks them.
  void FindForeignChildren();

  AxisCache axes_[2];
  std::vector<size_t> foreign_;
  uint64_t foreignVersion_ = 0;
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
