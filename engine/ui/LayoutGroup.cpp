/*
 * Gathers the children a group lays out, holds the group's size totals, and turns edge-relative
 * positions into anchors, size and anchored position on a child. SetDirty queues the group's
 * layout root in LayoutRebuilder; the pass then runs CalculateLayoutInputHorizontal, which
 * refreshes rectChildren_ if something changed, so it must come before any step that uses the
 * list. Totals and placement work per axis, 0 horizontal and 1 vertical.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

namespace engine {

RectTransform* LayoutGroup::rectTransform() { return RectTransform::Ensure(gameObject()); }

void LayoutGroup::setPadding(const RectOffset& p) {
  padding_ = p;
  SetDirty();
}

void LayoutGroup::setChildAlignment(TextAnchor a) { SetProperty(childAlignment_, a); }

void LayoutGroup::SetDirty() {
  if (gameObject() && isAwake()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

namespace {
bool Ignored(const GameObject* go) {
  static detail::UIComponents scratch;
  for (const auto& [c, ig] : detail::ComponentsOf(go, scratch).ignorers)
    if (LayoutUtility::IsLive(c) && ig->ignoreLayout()) return true;
  return false;
}
}  // namespace

bool LayoutGroup::markedThisPass() { return rectTransform()->layout.markPass == LayoutRebuilder::currentPass(); }

void LayoutGroup::CalculateLayoutInputHorizontal() {
  RectTransform::LayoutState& state = rectTransform()->layout;
  // The children taking part change only through the notices that set childrenChanged or mark this group.
  if (!state.childrenChanged && membersEpoch_ == LayoutRebuilder::epoch() && !LayoutRebuilder::rebuildingWhole() &&
      !markedThisPass())
    return;
  state.childrenChanged = false;
  membersEpoch_ = LayoutRebuilder::epoch();
  ++membersVersion_;
  rectChildren_.clear();
  for (Transform* t : transform()->children()) {
    GameObject* g = t->gameObject();
    if (!g->activeInHierarchy()) continue;
    auto* r = RectTransform::Of(g);
    if (!r || Ignored(g)) continue;
    // The child's place in rectChildren_. A child left out keeps its old number, so the index
    // holds only for rects in the list.
    r->layout.memberIndex = static_cast<int>(rectChildren_.size());
    rectChildren_.push_back(r);
  }
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  // Reads the anchor as a 3 by 3 grid, row by row: value 5 is column 2 (1.0 across) and row 1 (0.5
  // down). The int division drops the column before scaling.
  int a = static_cast<int>(childAlignment_);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) {
  return GetStartOffset(axis, requiredSpaceWithoutPadding, rectTransform()->rect().size()[axis]);
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding, float available) const {
  float required = requiredSpaceWithoutPadding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
  // With 100 available, padding 10 + 10 and children needing 60, the surplus is 20 and centring
  // starts at 10 + 10 = 20. Children needing 100 give a surplus of -20 and start at 0, overflowing
  // the padding equally on both sides.
  float surplus = available - required;
  return (axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  totalMin_[axis] = totalMin;
  totalPreferred_[axis] = totalPreferred;
  totalFlexible_[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
  SetChildAlongAxisWithScale(rect, axis, pos, 1.0f);
}
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
  SetChildAlongAxisWithScale(rect, axis, pos, size, 1.0f);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor) {
  if (!rect) return;
  // For a stretched child sizeDelta is only the difference from its anchored span, yet it becomes
  // the full size here, as the call collapses the anchors.
  SetChildAlongAxisWithScale(rect, axis, pos, rect->sizeDelta()[axis], scaleFactor);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor) {
  if (!rect) return;
  // Axis 0 measures from the left edge, axis 1 from the top edge.
  Vector2 amin = rect->anchorMin(), amax = rect->anchorMax(), sd = rect->sizeDelta(), ap = rect->anchoredPosition();
  float edge = axis == 0 ? 0.0f : 1.0f;
  amin[axis] = edge;
  amax[axis] = edge;
  sd[axis] = size;
  float pv = rect->pivot()[axis];
  // Anchored positions grow upwards, so axis 1 is negated. With pos 10, size 40, pivot 0.5 and
  // scale 1, axis 0 gives 30 and axis 1 gives -30.
  ap[axis] = axis == 0 ? pos + size * pv * scaleFactor : -pos - size * (1 - pv) * scaleFactor;
  if (rect->anchorMin() != amin) rect->setAnchorMin(amin);
  if (rect->anchorMax() != amax) rect->setAnchorMax(amax);
  if (!rect->sizeDelta().Equals(sd)) rect->setSizeDelta(sd);
  if (!rect->anchoredPosition().Equals(ap)) rect->setAnchoredPosition(ap);
}

}  // namespace engine
