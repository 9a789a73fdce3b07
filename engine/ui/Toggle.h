#pragma once

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Graphic;
class ToggleGroup;

// An on/off control. A click flips it; in a group that does not allow switching off, the toggle that is on
// stays on. onValueChanged is raised when the value changes.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Toggle() = default;
  Toggle(const Toggle& o) : Selectable(o), graphic(o.graphic), isOn_(o.isOn_) {}

  Event<bool> onValueChanged;
  // The check mark: shown while on.
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  void setIsOn(bool v) { Set(v, true); }
  void SetIsOnWithoutNotify(bool v) { Set(v, false); }
  ToggleGroup* group() const { return group_.get(); }
  void setGroup(ToggleGroup* g);

  void OnPointerClick(PointerEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override { PlayEffect(); }

 private:
  friend class ToggleGroup;
  void Set(bool value, bool send);
  void PlayEffect();
  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

}  // namespace engine
