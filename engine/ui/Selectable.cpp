/*
 * Tracks whether a control is pressed and interactable and refreshes its graphic's tint whenever
 * one of its own methods changes that state; a press also selects the control.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Selectable::setInteractable(bool v) {
  if (interactable_ == v) return;
  interactable_ = v;
  // Cleared so that a control disabled in mid-press does not come back looking pressed.
  if (!v) pressed_ = false;
  UpdateVisual();
}

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::GroupsAllowInteraction(gameObject()); }

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  pressed_ = false;
  UpdateVisual();
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  Select();
  UpdateVisual();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  UpdateVisual();
}

void Selectable::UpdateVisual() {
  if (transition != Transition::ColorTint) return;
  Graphic* g = targetGraphic.get();
  if (!g) return;
  // Disabled outranks pressed, so a canvas group that blocks interaction shows even during a
  // press.
  Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
  g->CrossFadeColor(c * colors.colorMultiplier, colors.fadeDuration, true, true);
}

}  // namespace engine
