/*
 * Holds an on/off value, shows it by fading the check mark to alpha 1 or 0 at once, and keeps it
 * in step with an optional group. Clicks and setters meet in Set, where an active group can
 * overrule the value before the event goes out.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::setGroup(ToggleGroup* g) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
  group_ = g;
  if (g && isActiveAndEnabled()) g->RegisterToggle(this);
  if (g && isOn_ && isActiveAndEnabled()) g->NotifyToggleOn(this);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = group_.get()) g->RegisterToggle(this);
  PlayEffect();
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  setIsOn(!isOn_);
}

void Toggle::Set(bool value, bool send) {
  if (isOn_ == value) return;
  bool old = isOn_;
  // Stored before the group is told: unless allowSwitchOff is set, the others can go off only
  // while AnyTogglesOn() finds this one on.
  isOn_ = value;
  ToggleGroup* g = group_.get();
  if (g && g->isActiveAndEnabled() && IsActive()) {
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(this, send);
    }
  }
  PlayEffect();
  // A toggle its group keeps on did not change.
  if (send && isOn_ != old) onValueChanged.Invoke(isOn_);
}

void Toggle::PlayEffect() {
  if (Graphic* g = graphic.get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0, true);
}

}  // namespace engine
