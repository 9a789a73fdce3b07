/*
 * Scrolls a content rectangle by moving its anchored position, working with the bounds of view and
 * content, both held in the view's local space. A drag places the content from positions recorded
 * when it began; LateUpdate then derives a velocity from that movement, and after release uses it
 * to glide or spring back. The bounds are a cache that goes stale whenever the content moves, so
 * they are refreshed before being read and after each move made here. Listeners are told from
 * LateUpdate alone, by comparing normalized positions between frames.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {
// Damps an overshoot so that it approaches viewSize but never reaches it, keeping the sign. An
// overshoot of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43.
float RubberDelta(float overStretching, float viewSize) {
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * (overStretching < 0 ? -1.0f : 1.0f);
}
}  // namespace

RectTransform* ScrollRect::ViewRect() {
  if (RectTransform* v = viewport.get()) return v;
  return RectTransform::Ensure(gameObject());
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = ViewRect();
  viewBounds_ = view->rect();
  RectTransform* c = content.get();
  if (!c) {
    // Equal bounds give no offset and nothing hidden, so callers need no special case for missing
    // content.
    contentBounds_ = viewBounds_;
    return;
  }
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  Vector2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
  for (auto& w : corners) {
    Vector3 l = view->transform()->InverseTransformPoint(w);
    mn = Vector2::Min(mn, {l.x, l.y});
    mx = Vector2::Max(mx, {l.x, l.y});
  }
  // Content smaller than the view is treated as the view's size, grown around its pivot.
  Vector2 size = mx - mn, viewSize = viewBounds_.size(), pivot = c->pivot();
  // A content 60 high in a view of 100 with pivot y 1 has 40 to spare: all of it goes below and
  // the top edge stays put.
  for (int a = 0; a < 2; ++a) {
    float excess = viewSize[a] - size[a];
    if (excess > 0) {
      mn[a] -= excess * pivot[a];
      mx[a] += excess * (1 - pivot[a]);
    }
  }
  contentBounds_ = Rect::MinMaxRect(mn.x, mn.y, mx.x, mx.y);
}

// Returns the correction that closes the gap left when the content moves by delta. With a view
// from 0 to 100 and content from 0 to 300, a delta of 20 opens a gap at the left and yields -20.
// UpdateBounds makes the content at least as large as the view, so an axis has a gap on one side
// at most.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset{};
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 mn = contentBounds_.min() + delta, mx = contentBounds_.max() + delta;
  if (horizontal) {
    if (mn.x > viewBounds_.xMin())
      offset.x = viewBounds_.xMin() - mn.x;
    else if (mx.x < viewBounds_.xMax())
      offset.x = viewBounds_.xMax() - mx.x;
  }
  if (vertical) {
    if (mx.y < viewBounds_.yMax())
      offset.y = viewBounds_.yMax() - mx.y;
    else if (mn.y > viewBounds_.yMin())
      offset.y = viewBounds_.yMin() - mn.y;
  }
  return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 cur = c->anchoredPosition();
  // A locked axis keeps its current coordinate whatever the caller computed.
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (!p.Equals(cur)) {
    c->setAnchoredPosition(p);
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!isActiveAndEnabled() || !content) return;
  UpdateBounds();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), e.position, nullptr, local)) return;
  pointerStartLocal_ = local;
  contentStartPosition_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !isActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(ViewRect(), e.position, nullptr, local)) return;
  UpdateBounds();
  // Measured from the start of the drag, not added up event by event, so corrections at the edges
  // do not accumulate and the content stays under the pointer.
  Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
  Vector2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  // Adding the offset has put the content exactly at the edge; subtracting the damped part lets it
  // out again. Pulled 100 too far in a view of 200, it ends about 43 past the edge.
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.width);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.height);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0) && dt > 0) {
    Vector2 position = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      if (movementType == MovementType::Elastic && offset[a] != 0) {
        float speed = velocity_[a];
        // The target is the edge itself. The speed goes in and comes back changed, so a glide runs
        // into the spring without a jump.
        position[a] = Mathf::SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        velocity_[a] = speed;
      } else if (inertia) {
        // decelerationRate is the share of velocity left after one second: at 0.135, a speed of
        // 1000 falls to 135. The power of dt keeps this independent of the frame rate.
        velocity_[a] *= std::pow(decelerationRate, dt);
        // Decay alone would never reach zero, and the content would creep on.
        if (std::fabs(velocity_[a]) < 1) velocity_[a] = 0;
        position[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // The glide may have carried the new position past an edge; the bounds still describe the
      // old one, hence the difference as delta.
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  if (dragging_ && inertia && dt > 0 && hasPrev_) {
    Vector2 nv = (c->anchoredPosition() - prevPosition_) / dt;
    // Blends towards the measured speed, 20% of the way in a frame of 0.02 s, so one jerky frame
    // does not decide the speed at release.
    velocity_ = Vector2::Lerp(velocity_, nv, dt * 10);
  }
  // Recorded on frames without a drag too, so the first frame of a drag measures against the frame
  // just before it.
  prevPosition_ = c->anchoredPosition();
  hasPrev_ = true;
  NotifyIfMoved();
}

void ScrollRect::NotifyIfMoved() {
  Vector2 n = normalizedPosition();
  if (!notifiedOnce_) {
    // The starting position is no change.
    notifiedOnce_ = true;
    lastNotified_ = n;
    return;
  }
  if (!n.Equals(lastNotified_)) {
    lastNotified_ = n;
    onValueChanged.Invoke(n);
  }
}

float ScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  float hidden = contentBounds_.width - viewBounds_.width;
  if (hidden <= 0) return viewBounds_.xMin() > contentBounds_.xMin() ? 1.0f : 0.0f;
  // With a view from 0 to 100 and content from -50 to 250, 200 is hidden and 50 of it lies to the
  // left: 0.25.
  return (viewBounds_.xMin() - contentBounds_.xMin()) / hidden;
}

float ScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  float hidden = contentBounds_.height - viewBounds_.height;
  if (hidden <= 0) return viewBounds_.yMin() > contentBounds_.yMin() ? 1.0f : 0.0f;
  return (viewBounds_.yMin() - contentBounds_.yMin()) / hidden;
}

Vector2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void ScrollRect::setNormalizedPosition(Vector2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

// Inverts the normalized getters: 0.25 with 200 hidden puts the content's lower edge 50 before the
// view's. Moves of 0.01 or less are dropped. onValueChanged is not raised here; the next
// LateUpdate notices the change.
void ScrollRect::SetNormalizedPosition(float v, int axis) {
  RectTransform* c = content.get();
  if (!c) return;
  UpdateBounds();
  float hidden = contentBounds_.size()[axis] - viewBounds_.size()[axis];
  float contentMin = viewBounds_.min()[axis] - v * hidden;
  Vector2 p = c->anchoredPosition();
  float np = p[axis] + contentMin - contentBounds_.min()[axis];
  if (std::fabs(np - p[axis]) > 0.01f) {
    p[axis] = np;
    c->setAnchoredPosition(p);
    velocity_[axis] = 0;
    UpdateBounds();
  }
}

}  // namespace engine
