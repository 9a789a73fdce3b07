#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectOffset.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

class RectTransform;

// Base of the groups that place their children. It is a layout element too: its sizes are what the children
// need (set by the CalculateLayoutInput steps).
class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutGroup {
 public:
  // Assigning padding (also a copy of the same values) marks the layout for rebuilding.
  const RectOffset& padding() const { return padding_; }
  void setPadding(const RectOffset& p);
  TextAnchor childAlignment() const { return childAlignment_; }
  void setChildAlignment(TextAnchor a);

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override = 0;
  float minWidth() override { return GetTotalMinSize(0); }
  float preferredWidth() override { return GetTotalPreferredSize(0); }
  float flexibleWidth() override { return GetTotalFlexibleSize(0); }
  float minHeight() override { return GetTotalMinSize(1); }
  float preferredHeight() override { return GetTotalPreferredSize(1); }
  float flexibleHeight() override { return GetTotalFlexibleSize(1); }
  int layoutPriority() override { return 0; }

  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }

  RectTransform* rectTransform();
  // Children taking part in the last pass (active, with a rectangle, not ignoring layout).
  const std::vector<RectTransform*>& rectChildren() const { return rectChildren_; }
  // Queues a rebuild of the layout this group belongs to.
  void SetDirty();

 protected:
  LayoutGroup() = default;
  LayoutGroup(const LayoutGroup& o) : Behaviour(o), padding_(o.padding_), childAlignment_(o.childAlignment_) {}

  float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
  float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
  float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
  // Where children needing `requiredSpaceWithoutPadding` start along the axis (from the left or the top).
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding);
  // The same within `available` units of the group's own size (read once for many children).
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding, float available) const;
  float GetAlignmentOnAxis(int axis) const;
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  // Places a child from the left (axis 0) or the top (axis 1) edge, with its size or keeping its size.
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
  void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor);
  void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor);
  template <class T>
  void SetProperty(T& field, const T& value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }

  // Counts the times rectChildren_ was made anew (what a subclass keeps per child is stale after it).
  uint64_t membersVersion() const { return membersVersion_; }
  // Whether this group's own rectangle was marked in the running pass (its settings or its children changed).
  bool markedThisPass();

  std::vector<RectTransform*> rectChildren_;

 private:
  RectOffset padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;
  Vector2 totalMin_{}, totalPreferred_{}, totalFlexible_{};
  uint64_t membersVersion_ = 0;
  uint64_t membersEpoch_ = 0;
};

}  // namespace engine
