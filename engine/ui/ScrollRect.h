/*
 * Declares the component that scrolls a content rectangle by pointer drag: its public settings,
 * the normalized-position accessors, the drag callbacks and the private state that lasts from one
 * callback to the next. The per-axis setters share one private setter that takes an axis index, 0
 * for horizontal and 1 for vertical.
 */
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {

// Used here only through Ref and pointers, so a declaration is enough.
class RectTransform;

// Moves `content` inside `viewport` (its own rectangle when unset) by dragging, with inertia. Clamped keeps the
// content covering the view; Elastic lets it overshoot while dragged and springs back; Unrestricted lets it go.
// Normalized positions run from 0 (left, bottom) to 1 (right, top); onValueChanged follows every move.
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  ScrollRect() = default;
  // Copies the references and settings only. Listeners of onValueChanged, the velocity, the drag
  // flags and the stored positions start from their defaults, so a copy made in mid-drag does not
  // carry the gesture on. A new setting must be added to this list by hand, or copies fall back to
  // its default.
  ScrollRect(const ScrollRect& o)
      : Behaviour(o),
        content(o.content),
        viewport(o.viewport),
        horizontal(o.horizontal),
        vertical(o.vertical),
        movementType(o.movementType),
        elasticity(o.elasticity),
        inertia(o.inertia),
        decelerationRate(o.decelerationRate) {}

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  Event<Vector2> onValueChanged;

  Vector2 velocity() const { return velocity_; }
  // Only stores the value; the content is not moved by this call.
  void setVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  Vector2 normalizedPosition();
  void setNormalizedPosition(Vector2 v);
  float horizontalNormalizedPosition();
  void setHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition();
  void setVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* ViewRect();
  void UpdateBounds();
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentAnchoredPosition(Vector2 p);
  void SetNormalizedPosition(float v, int axis);
  void NotifyIfMoved();

  Rect viewBounds_, contentBounds_;
  Vector2 velocity_{};
  Vector2 pointerStartLocal_{};
  Vector2 contentStartPosition_{};
  Vector2 prevPosition_{};
  Vector2 lastNotified_{-1, -1};
  bool dragging_ = false;
  bool hasPrev_ = false;
  bool notifiedOnce_ = false;
};

}  // namespace engine
