/*
 * Keeps a rectangle as anchors, pivot, anchored position and size delta, and turns these into the
 * object's local position. Sizes are pulled: rect() works them out on demand up the parent chain.
 * Positions are pushed: a setter changes its field, then calls Apply with how far down the change
 * reaches. Changes that may affect size are also reported to LayoutRebuilder, which compares sizes
 * later.
 */
#include "engine/ui/RectTransform.h"

#include <typeinfo>

#include "engine/core/Transform.h"
#include "engine/ui/LayoutRebuilder.h"

namespace engine {

namespace {
// Shared by all rects: a bump makes each cached parent stale, to be looked up again at its next
// use.
uint64_t gRectGen = 1;
}

void detail::BumpRectGeneration() { ++gRectGen; }

RectTransform::RectTransform() { LayoutRebuilder::Install(); }

// The copy does not take over the parent cache or layout state, and with hasLastLayoutSize false
// its first size check counts as a change.
RectTransform::RectTransform(const RectTransform& o)
    : Component(o),
      lastLayoutSize(o.lastLayoutSize),
      hasLastLayoutSize(false),
      anchorMin_(o.anchorMin_),
      anchorMax_(o.anchorMax_),
      pivot_(o.pivot_),
      anchoredPosition_(o.anchoredPosition_),
      sizeDelta_(o.sizeDelta_) {
  LayoutRebuilder::Install();
  detail::BumpRectGeneration();
}

RectTransform* RectTransform::Of(const GameObject* go) {
  if (!go) return nullptr;
  // Usually the first component after the Transform: one pointer test, no name comparison.
  if (go->componentCount() > 1) {
    Component* first = go->componentAt(1);
    // One type can have several type_info objects across shared libraries, so a miss here proves
    // nothing and falls through to the full scan.
    if (&typeid(*first) == &typeid(RectTransform)) return static_cast<RectTransform*>(first);
  }
  for (size_t i = 0, n = go->componentCount(); i < n; ++i) {
    Component* c = go->componentAt(i);
    // Matches the exact type only; a class derived from RectTransform is not found.
    if (typeid(*c) == typeid(RectTransform)) return static_cast<RectTransform*>(c);
  }
  return nullptr;
}

RectTransform* RectTransform::Ensure(GameObject* go) {
  if (!go) return nullptr;
  if (auto* r = Of(go)) return r;
  // Children may have cached that this object has no rectangle. Their parent Transform stays the
  // same, so only the generation makes them look again.
  detail::BumpRectGeneration();
  return go->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
  Transform* p = transform()->parent();
  // Reparenting shows as a different p, a RectTransform added to the same parent as a new
  // generation.
  if (p != cachedParentT_ || cachedGen_ != gRectGen) {
    cachedParentT_ = p;
    cachedGen_ = gRectGen;
    cachedParent_ = p ? Of(p->gameObject()) : nullptr;
  }
  return cachedParent_.get();
}

Vector2 RectTransform::ParentSize() const {
  RectTransform* p = parentRect();
  // Without a parent rectangle the anchors add nothing, and sizeDelta is the whole size.
  return p ? p->rect().size() : Vector2{};
}

Rect RectTransform::rect() const {
  Vector2 ps = ParentSize();
  // Parent width 200, anchors 0 to 1 and sizeDelta -20 give 180. The pivot is the origin, so with
  // pivot 0.5 x starts at -90.
  Vector2 size = Vector2::Scale(ps, anchorMax_ - anchorMin_) + sizeDelta_;
  return Rect(-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y);
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }
Vector2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one - pivot_);
}

void RectTransform::setOffsetMin(Vector2 v) {
  // Moves the lower-left corner and holds offsetMax. From size 100, pivot 0.5, position 0, raising
  // offsetMin from -50 to -30 gives size 80 and position 10, so the far edge stays at 50.
  Vector2 offset = v - offsetMin();
  sizeDelta_ -= offset;
  anchoredPosition_ += Vector2::Scale(offset, Vector2::one - pivot_);
  Apply(Reach::Children, true);
}

void RectTransform::setOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ += Vector2::Scale(offset, pivot_);
  Apply(Reach::Children, true);
}

void RectTransform::setAnchorMin(Vector2 v) {
  if (anchorMin_.Equals(v)) return;
  anchorMin_ = v;
  Apply(Reach::Children, true);
}
void RectTransform::setAnchorMax(Vector2 v) {
  if (anchorMax_.Equals(v)) return;
  anchorMax_ = v;
  Apply(Reach::Children, true);
}
void RectTransform::setPivot(Vector2 v) {
  if (pivot_.Equals(v)) return;
  pivot_ = v;
  // The size does not depend on the pivot, so no resize is reported, but the rectangle shifts
  // around its origin and the children must be placed again.
  Apply(Reach::Children);
}
void RectTransform::setAnchoredPosition(Vector2 v) {
  if (anchoredPosition_.Equals(v)) return;
  anchoredPosition_ = v;
  // Children are placed relative to this pivot, so their local positions still hold.
  Apply(Reach::Self);
}
void RectTransform::setSizeDelta(Vector2 v) {
  if (sizeDelta_.Equals(v)) return;
  sizeDelta_ = v;
  Apply(Reach::Children, true);
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
  Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0};
  corners[1] = {r.xMin(), r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  GetLocalCorners(corners);
  for (int i = 0; i < 4; ++i) corners[i] = transform()->TransformPoint(corners[i]);
}

void RectTransform::SetSizeWithCurrentAnchors(RectTransformAxis axis, float size) {
  int a = static_cast<int>(axis);
  Vector2 sd = sizeDelta_;
  // Solves rect() for sizeDelta: size 150 in a parent of 200 with anchors 0.25 to 0.75 needs 150 -
  // 100 = 50.
  sd[a] = size - ParentSize()[a] * (anchorMax_[a] - anchorMin_[a]);
  setSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectTransformEdge edge, float inset, float size) {
  int axis = (edge == RectTransformEdge::Top || edge == RectTransformEdge::Bottom) ? 1 : 0;
  bool end = edge == RectTransformEdge::Top || edge == RectTransformEdge::Right;
  float anchor = end ? 1.0f : 0.0f;
  // Fields are written directly so that a single Apply covers all four changes.
  anchorMin_[axis] = anchor;
  anchorMax_[axis] = anchor;
  sizeDelta_[axis] = size;
  anchoredPosition_[axis] = end ? -inset - size * (1 - pivot_[axis]) : inset + size * pivot_[axis];
  Apply(Reach::Children, true);
}

void RectTransform::ForceUpdateRectTransforms() { Apply(Reach::Subtree, true); }

void RectTransform::OnEnable() {
  if (!layout.placed) {
    layout.placed = true;
    transform()->setPlacedByOther(true);
    Apply(Reach::Subtree, true);
  } else {
    // Changes made while switched off are compared at the next pass.
    LayoutRebuilder::NoticeResize(this);
  }
  // An inactive child takes no part in its parent's group, so switching on changes the group's
  // members.
  LayoutRebuilder::NoticeChildrenChanged(parentRect());
}

void RectTransform::OnDisable() { LayoutRebuilder::NoticeChildrenChanged(parentRect()); }

// Places this object, then its children as far as reach says. A parent passes its own rectangle as
// parentRectNow, so siblings are placed from one computed value.
void RectTransform::Apply(Reach reach, bool resized, const Rect* parentRectNow) {
  Transform* t = transform();
  if (!t) return;
  if (resized) LayoutRebuilder::NoticeResize(this);
  Vector2 pos = anchoredPosition_;
  RectTransform* p = parentRectNow ? nullptr : parentRect();
  if (parentRectNow || p) {
    // The reference is the point between the anchors picked by the pivot. In a parent 200 wide
    // with pivot 0.5, x starts at -100; anchors at 0 and anchored position 30 give local x -70.
    Rect pr = parentRectNow ? *parentRectNow : p->rect();
    Vector2 ref =
        pr.position() + Vector2::Scale(pr.size(), anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_));
    pos += ref;
  }
  Vector3 lp = t->localPosition();
  if (lp.x != pos.x || lp.y != pos.y) {
    // Not a move from outside.
    bool placed = t->placedByOther();
    t->setPlacedByOther(false);
    t->setLocalPosition({pos.x, pos.y, lp.z});
    t->setPlacedByOther(placed);
  }
  if (reach == Reach::Self) return;
  // Children sit in this rectangle; below them only what stretches with a resized child moves.
  const Rect own = rect();
  for (Transform* c : t->children()) {
    RectTransform* r = Of(c->gameObject());
    if (!r || r->parentRect() != this) continue;
    // A child whose anchors meet keeps its size when the parent is resized, so it only moves. A
    // Subtree reach still goes on below it, with resized false.
    bool childResized = resized && r->anchorMin_ != r->anchorMax_;
    Reach next = reach == Reach::Subtree ? Reach::Subtree : (childResized ? Reach::Children : Reach::Self);
    r->Apply(next, childResized, &own);
  }
}

}  // namespace engine
