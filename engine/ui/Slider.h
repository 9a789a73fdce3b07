#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

// A value between minValue and maxValue (whole numbers when asked), set by code or by pressing and dragging
// along the slider. Every value set is clamped; onValueChanged is raised only when the value changes.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  Slider() = default;
  Slider(const Slider& o)
      : Selectable(o),
        fillRect(o.fillRect),
        handleRect(o.handleRect),
        direction_(o.direction_),
        minValue_(o.minValue_),
        maxValue_(o.maxValue_),
        wholeNumbers_(o.wholeNumbers_),
        value_(o.value_) {}

  Event<float> onValueChanged;
  // Stretched from the start to the value; anchored at the value.
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  Direction direction() const { return direction_; }
  void setDirection(Direction d);
  float minValue() const { return minValue_; }
  void setMinValue(float v);
  float maxValue() const { return maxValue_; }
  void setMaxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void setWholeNumbers(bool v);
  float value() const;
  void setValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  // 0 to 1 between min and max (0 when they coincide).
  float normalizedValue() const;
  void setNormalizedValue(float v);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnInitializePotentialDrag(PointerEventData& eventData) override { eventData.useDragThreshold = false; }
  void OnEnable() override;

 private:
  float ClampValue(float v) const;
  void Set(float v, bool send);
  void UpdateVisuals();
  void UpdateDrag(const PointerEventData& eventData);
  int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
  bool reverse() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }

  Direction direction_ = Direction::LeftToRight;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

}  // namespace engine
