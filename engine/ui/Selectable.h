#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {

class Graphic;

// Colours of a control's states, applied to its target graphic as a tint.
struct ColorBlock {
  Color normalColor = Color::white;
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

// Base of the controls: interactable (also through the canvas groups above), a target graphic tinted by state,
// selection on press.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1 };

  bool interactable() const { return interactable_; }
  void setInteractable(bool v);
  // Null: the first graphic on the control's object, taken when it wakes.
  Ref<Graphic> targetGraphic;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;

  bool IsInteractable() const;
  bool IsActive() const { return isActiveAndEnabled(); }
  bool IsPressed() const { return pressed_; }
  virtual void Select();

  void Awake() override;
  void OnEnable() override { UpdateVisual(); }
  void OnDisable() override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnSelect() override {}
  void OnDeselect() override {}

 protected:
  Selectable() = default;
  Selectable(const Selectable&) = default;
  void UpdateVisual();

 private:
  bool interactable_ = true;
  bool pressed_ = false;
};

}  // namespace engine
