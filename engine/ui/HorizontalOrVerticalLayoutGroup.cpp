/*
 * Lays out one axis at a time in two steps: CalcAlongAxis reads the children's sizes and reports
 * the group's totals, then SetChildrenAlongAxis turns the group's actual size into child
 * positions. Both steps share the AxisCache of that axis, whose read list and changedFrom tell the
 * placement which children the calculation touched. If a recorded input differs, the whole axis is
 * read or placed again; otherwise the work is limited to children on the pass's path and foreign
 * ones. The calculation should run before the placement, which reads sizes itself only when the
 * cache does not fit the current children.
 */
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

namespace engine {

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool childForceExpand, float& min, float& preferred,
                                                    float& flexible) {
  // A child the group does not control counts with its own sizeDelta as both min and preferred, so
  // it never shrinks in the totals.
  if (!controlSize) {
    min = child->sizeDelta()[axis];
    preferred = min;
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Force expand raises flexible to at least 1 and keeps a larger value: 0 becomes 1, 3 stays 3.
  if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

HorizontalOrVerticalLayoutGroup::Sizes HorizontalOrVerticalLayoutGroup::ReadChild(size_t member, int axis) {
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  Sizes v;
  GetChildSizes(rectChildren_[member], axis, controlSize, forceExpand, v[0], v[1], v[2]);
  return v;
}

void HorizontalOrVerticalLayoutGroup::FindForeignChildren() {
  // Version 0 stands for "not scanned yet", so it never counts as a match.
  if (foreignVersion_ == membersVersion() && foreignVersion_ != 0) return;
  foreignVersion_ = membersVersion();
  foreign_.clear();
  detail::UIComponents scratch;
  for (size_t i = 0; i < rectChildren_.size(); ++i)
    if (detail::ComponentsOf(rectChildren_[i]->gameObject(), scratch).foreignElements) foreign_.push_back(i);
}

void HorizontalOrVerticalLayoutGroup::SumTotals(int axis, bool alongOtherAxis) {
  AxisCache& ac = axes_[axis];
  bool useScale = axis == 0 ? childScaleWidth_ : childScaleHeight_;
  float combinedPadding = ac.combinedPadding;
  // Starting from the padding gives a group without children exactly its padding as min and
  // preferred, and flexible 0.
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  for (size_t i = 0; i < rectChildren_.size(); ++i) {
    float min = ac.sizes[i][0], preferred = ac.sizes[i][1], flexible = ac.sizes[i][2];
    // Only the totals are scaled; ac.sizes stays unscaled, so the placement has to apply the scale
    // again itself.
    if (useScale) {
      float s = rectChildren_[i]->transform()->localScale()[axis];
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
  // The loop adds spacing after every child, so the last one is taken back. With padding 20, mins
  // 50 and 30 and spacing 10 the total is 20 + 60 + 40 - 10 = 110; across the axis it would be 20
  // + 50 = 70.
  if (!alongOtherAxis && !rectChildren_.empty()) {
    totalMin -= spacing_;
    totalPreferred -= spacing_;
  }
  ac.totals = {totalMin, totalPreferred, totalFlexible};
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float combinedPadding = axis == 0 ? padding().horizontal() : padding().vertical();
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool useScale = axis == 0 ? childScaleWidth_ : childScaleHeight_;
  bool forceExpand = axis == 0 ? childForceExpandWidth_ : childForceExpandHeight_;
  // False when the axis is the one the children follow each other on: a column on axis 1 or a row
  // on axis 0. True for a column's widths and a row's heights.
  bool alongOtherAxis = isVertical ^ (axis == 1);
  const size_t count = rectChildren_.size();
  AxisCache& ac = axes_[axis];
  const uint64_t pass = LayoutRebuilder::currentPass();
  // The first calculation of a run resets the records; later ones in the same run add to them.
  // changedFrom = count means that no size has changed.
  if (ac.calcRun != LayoutRebuilder::currentRun()) {
    ac.calcRun = LayoutRebuilder::currentRun();
    ac.read.clear();
    ac.readAll = false;
    ac.changedFrom = count;
  }
  auto placingIndex = [&](size_t member) { return reverseArrangement_ ? count - 1 - member : member; };
  // Scaled children follow their Transforms, which say nothing when they change.
  bool whole = !ac.valid || ac.membersVersion != membersVersion() || ac.epoch != LayoutRebuilder::epoch() ||
               ac.isVertical != isVertical || ac.controlSize != controlSize || ac.forceExpand != forceExpand ||
               ac.combinedPadding != combinedPadding || ac.spacing != spacing_ || useScale ||
               LayoutRebuilder::rebuildingWhole() || markedThisPass();
  if (whole) {
    ac.valid = true;
    ac.membersVersion = membersVersion();
    ac.epoch = LayoutRebuilder::epoch();
    ac.isVertical = isVertical;
    ac.controlSize = controlSize;
    ac.forceExpand = forceExpand;
    ac.combinedPadding = combinedPadding;
    ac.spacing = spacing_;
    // Must be renewed with the members, because the partial branch below indexes rectChildren_
    // through foreign_.
    FindForeignChildren();
    ac.sizes.resize(count);
    for (size_t i = 0; i < count; ++i) ac.sizes[i] = ReadChild(i, axis);
    ac.readAll = true;
    ac.changedFrom = 0;
    SumTotals(axis, alongOtherAxis);
  } else {
    bool changed = false, rescan = false;
    auto refresh = [&](size_t i) {
      Sizes v = ReadChild(i, axis);
      ac.read.push_back(i);
      Sizes& old = ac.sizes[i];
      if (v == old) return;
      if (alongOtherAxis) {
        // Largest of the children: exact without a new scan unless the largest one shrank.
        for (int k = 0; k < 3; ++k) {
          float pad = k < 2 ? combinedPadding : 0;
          float nv = v[k] + pad, ov = old[k] + pad;
          // With padding 20 and children of 50 and 30 the total is 70. Growing 50 to 60 gives 80
          // and simply raises it; growing 30 to 40 gives 60 and leaves it; shrinking 50 to 40
          // removes the value that set the total, so only a rescan can tell the new largest.
          if (nv >= ac.totals[k])
            ac.totals[k] = nv;
          else if (ov == ac.totals[k])
            rescan = true;
        }
      }
      old = v;
      changed = true;
      // Kept in placing order, not member order, because a size change shifts whatever is placed
      // after it. In a reversed group of 5, member 1 has placing index 3.
      ac.changedFrom = std::min(ac.changedFrom, placingIndex(i));
    };
    const RectTransform::LayoutState& state = rectTransform()->layout;
    if (state.pathPass == pass)
      for (const auto& ref : state.pathChildren) {
        RectTransform* child = ref.get();
        if (!child) continue;
        int m = child->layout.memberIndex;
        // memberIndex is stored on the child, so it is used only if it is in range and this
        // group's list really holds that child there.
        if (m >= 0 && static_cast<size_t>(m) < count && rectChildren_[static_cast<size_t>(m)] == child)
          refresh(static_cast<size_t>(m));
      }
    for (size_t i : foreign_) refresh(i);
    // Along the axis the totals are sums, so any change needs a new sum; across it refresh has
    // already updated them unless a rescan was asked for.
    if (changed && (!alongOtherAxis || rescan)) SumTotals(axis, alongOtherAxis);
  }
  // The raise to min is applied only to the reported value. ac.totals keeps the raw preferred,
  // which refresh compares against.
  SetLayoutInputForAxis(ac.totals[0], std::max(ac.totals[0], ac.totals[1]), ac.totals[2], axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = rectTransform()->rect().size()[axis];
  bool controlSize = axis == 0 ? childControlWidth_ : childControlHeight_;
  bool useScale = axis == 0 ? childScaleWidth_ : childScaleHeight_;
  float alignmentOnAxis = GetAlignmentOnAxis(axis);
  bool alongOtherAxis = isVertical ^ (axis == 1);
  size_t count = rectChildren_.size();
  auto memberAt = [&](size_t i) { return reverseArrangement_ ? count - 1 - i : i; };
  AxisCache& ac = axes_[axis];
  if (!ac.valid || ac.membersVersion != membersVersion() || ac.sizes.size() != count) {
    // Placed without a read of this axis since the children changed (UI internals call order): read them now.
    ac.sizes.resize(count);
    for (size_t i = 0; i < count; ++i) ac.sizes[i] = ReadChild(i, axis);
    // Forces a full placement below, since the stored places belong to the earlier sizes.
    ac.placed = false;
  }
  const bool readThisPass = ac.calcRun == LayoutRebuilder::currentRun();
  // Along the axis every child's size and place follow from the start, the share of spare space and the
  // min-to-preferred blend: while those stay, children before the first changed one keep their places.
  Sizes share{};
  if (!alongOtherAxis) {
    float pos = axis == 0 ? padding().left : padding().top;
    float itemFlexibleMultiplier = 0;
    float surplus = size - GetTotalPreferredSize(axis);
    // Spare space goes to flexible children, or moves the start by the alignment when there are
    // none. With size 300, preferred 200 and flexible 2 the multiplier is 50, so a child with
    // flexible 1 gains 50.
    if (surplus > 0) {
      if (GetTotalFlexibleSize(axis) == 0)
        pos = GetStartOffset(
            axis, GetTotalPreferredSize(axis) - (axis == 0 ? padding().horizontal() : padding().vertical()), size);
      else if (GetTotalFlexibleSize(axis) > 0)
        itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Blends between min and preferred when space is short: totals of 100 and 200 in a size of 150
    // give 0.5. The clamp leaves children at min when even that does not fit, and the test avoids
    // dividing by zero when both totals are equal.
    float minMaxLerp = 0;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
      minMaxLerp =
          Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    share = {pos, itemFlexibleMultiplier, minMaxLerp};
  }
  // The group's own size counts along the axis only through that share (a fitted column grows and keeps it).
  const bool whole = !ac.placed || ac.placedMembers != membersVersion() || (readThisPass && ac.readAll) ||
                     (alongOtherAxis && ac.placedSize != size) || ac.placedVertical != isVertical ||
                     ac.placedReverse != reverseArrangement_ || ac.placedShare != share ||
                     LayoutRebuilder::rebuildingWhole() || markedThisPass();
  // The inputs are stored only after whole has been worked out from the previous ones; stored
  // earlier, the comparisons would always match.
  ac.places.resize(count);
  ac.placed = true;
  ac.placedMembers = membersVersion();
  ac.placedSize = size;
  ac.placedVertical = isVertical;
  ac.placedReverse = reverseArrangement_;
  ac.placedShare = share;

  if (alongOtherAxis) {
    float innerSize = size - (axis == 0 ? padding().horizontal() : padding().vertical());
    auto place = [&](size_t m) {
      RectTransform* child = rectChildren_[m];
      float min = ac.sizes[m][0], preferred = ac.sizes[m][1], flexible = ac.sizes[m][2];
      float scaleFactor = useScale ? child->transform()->localScale()[axis] : 1.0f;
      // A flexible child may fill the inner size, others stop at preferred, and neither goes below
      // min. With size 100 and padding 20, a child of min 30 and preferred 50 gets 50, or 80 if
      // flexible; with an inner size of 20 it gets 30 and overflows.
      float upper = flexible > 0 ? size : preferred;
      float required = innerSize < min ? min : (innerSize > upper ? upper : innerSize);
      float startOffset = GetStartOffset(axis, required * scaleFactor, size);
      if (controlSize) {
        SetChildAlongAxisWithScale(child, axis, startOffset, required, scaleFactor);
      } else {
        // The child keeps its own size and is aligned within its cell: a child of 50 in a cell of
        // 80 with alignment 0.5 moves by 15.
        float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
        SetChildAlongAxisWithScale(child, axis, startOffset + offsetInCell, scaleFactor);
      }
    };
    if (whole) {
      for (size_t i = 0; i < count; ++i) place(memberAt(i));
    } else if (readThisPass) {
      for (size_t m : ac.read) place(m);
    }
    return;
  }

  float pos = share[0];
  const float itemFlexibleMultiplier = share[1], minMaxLerp = share[2];
  // Places the child at placing index i from `at`; returns where the next one starts.
  auto place = [&](size_t i, float at) {
    size_t m = memberAt(i);
    RectTransform* child = rectChildren_[m];
    float min = ac.sizes[m][0], preferred = ac.sizes[m][1], flexible = ac.sizes[m][2];
    float scaleFactor = useScale ? child->transform()->localScale()[axis] : 1.0f;
    // With min 40, preferred 100 and blend 0.5 the child gets 70. With blend 1, flexible 1 and
    // multiplier 50 it gets 150.
    float childSize = min + (preferred - min) * minMaxLerp + flexible * itemFlexibleMultiplier;
    // Stored by member index and without offsetInCell, so that a later partial placement can
    // resume from the cell's start.
    ac.places[m] = at;
    if (controlSize) {
      SetChildAlongAxisWithScale(child, axis, at, childSize, scaleFactor);
    } else {
      float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
      SetChildAlongAxisWithScale(child, axis, at + offsetInCell, scaleFactor);
    }
    return at + childSize * scaleFactor + spacing_;
  };
  // Without a read in this run nothing changed, so from = count skips the loop below.
  size_t from = whole ? 0 : (readThisPass ? std::min(ac.changedFrom, count) : count);
  // Children read again but before the first size change keep their places; they are set again there in case
  // something else moved them.
  if (!whole && readThisPass)
    for (size_t m : ac.read) {
      size_t i = reverseArrangement_ ? count - 1 - m : m;
      // Children from `from` onward are left to the last loop, which may move them.
      if (i < from) place(i, ac.places[m]);
    }
  // Everything before the first changed child kept its size, so that child still starts at its
  // stored place. If the third of five changed, placing resumes at index 2.
  if (from < count) pos = from == 0 ? pos : ac.places[memberAt(from)];
  for (size_t i = from; i < count; ++i) pos = place(i, pos);
}

}  // namespace engine
