/*
 * Keeps a number within a range and shows it through the anchors of a fill and a handle. Values
 * from code and from the pointer both end in Set, which clamps, stores, redraws and notifies;
 * pointer positions first become a fraction of the track. Direction only affects the conversion
 * between fraction and screen, never the stored value.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

// The limits may be given in either order; they are sorted before clamping.
float Slider::ClampValue(float v) const {
  float lo = std::fmin(minValue_, maxValue_), hi = std::fmax(minValue_, maxValue_);
  float c = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers_) c = std::round(c);
  return c;
}

float Slider::value() const { return wholeNumbers_ ? std::round(value_) : value_; }

void Slider::Set(float v, bool send) {
  // NaN equals nothing, itself included, so the comparison below would never stop it.
  if (std::isnan(v)) return;
  float nv = ClampValue(v);
  if (value_ == nv) return;
  value_ = nv;
  UpdateVisuals();
  if (send) onValueChanged.Invoke(nv);
}

void Slider::setMinValue(float v) {
  if (minValue_ == v) return;
  minValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setMaxValue(float v) {
  if (maxValue_ == v) return;
  maxValue_ = v;
  // Set returns early when the value survives the new limit, yet its fraction has changed: 5 of 10
  // is 0.5, 5 of 20 is 0.25. Hence the separate redraw.
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setWholeNumbers(bool v) {
  if (wholeNumbers_ == v) return;
  wholeNumbers_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::setDirection(Direction d) {
  direction_ = d;
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  if (Mathf::Approximately(minValue_, maxValue_)) return 0;
  return Mathf::InverseLerp(minValue_, maxValue_, value());
}

void Slider::setNormalizedValue(float v) { setValue(minValue_ + (maxValue_ - minValue_) * Mathf::Clamp01(v)); }

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Brings the stored value within the limits without telling listeners.
  Set(value_, false);
  UpdateVisuals();
}

// At a fraction of 0.25 the fill spans 0 to 0.25 along the axis, or 0.75 to 1 when reversed, with
// the handle at 0.25 or 0.75.
void Slider::UpdateVisuals() {
  float n = normalizedValue();
  int a = axis();
  if (RectTransform* f = fillRect.get()) {
    Vector2 amin{0, 0}, amax{1, 1};
    if (reverse())
      amin[a] = 1 - n;
    else
      amax[a] = n;
    f->setAnchorMin(amin);
    f->setAnchorMax(amax);
  }
  if (RectTransform* h = handleRect.get()) {
    Vector2 amin{0, 0}, amax{1, 1};
    amin[a] = amax[a] = reverse() ? 1 - n : n;
    h->setAnchorMin(amin);
    h->setAnchorMax(amax);
  }
}

void Slider::UpdateDrag(const PointerEventData& eventData) {
  // The track is the handle's parent, else the fill's parent, else the slider's own rectangle.
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.get()) area = h->parentRect();
  if (!area)
    if (RectTransform* f = fillRect.get()) area = f->parentRect();
  if (!area) area = RectTransform::Ensure(gameObject());
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, eventData.position, nullptr, local)) return;
  Rect r = area->rect();
  int a = axis();
  float size = r.size()[a];
  if (size <= 0) return;
  // On a track from -100 to 100, a press at -50 gives 50 / 200 = 0.25, which a reversed slider
  // turns into 0.75.
  float n = Mathf::Clamp01((local[a] - r.position()[a]) / size);
  setNormalizedValue(reverse() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (IsActive() && IsInteractable()) UpdateDrag(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
  if (IsActive() && IsInteractable()) UpdateDrag(eventData);
}

}  // namespace engine
