#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

class GameObject;
class Image;
class Sprite;
class Text;

// A choice among options. A click opens a list of the options under the canvas (one row per option, the
// dropdown's height each, below it) over a screen-wide blocker; a click on a row picks it, a click elsewhere
// closes the list. The caption shows the chosen option.
class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  Dropdown() = default;
  Dropdown(const Dropdown& o)
      : Selectable(o),
        captionText(o.captionText),
        captionImage(o.captionImage),
        itemText(o.itemText),
        options(o.options),
        value_(o.value_) {}

  Ref<Text> captionText;
  Ref<Image> captionImage;
  // Font, size and colour for the rows (the caption's when unset).
  Ref<Text> itemText;
  std::vector<OptionData> options;
  Event<int> onValueChanged;

  // Kept within the options (0 when there are none); onValueChanged only on change.
  int value() const { return value_; }
  void setValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& more);
  void ClearOptions();
  void RefreshShownValue();
  void Show();
  void Hide();
  bool IsExpanded() const { return list_.get() != nullptr; }
  // The open list's rows (tests, scripts).
  GameObject* listObject() const;

  void OnPointerClick(PointerEventData& eventData) override;
  void Start() override { RefreshShownValue(); }
  void OnDisable() override;
  void OnDestroy() override { Hide(); }

 private:
  friend class DropdownItem;
  void Set(int v, bool send);
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
  int value_ = 0;
};

// One row of an open dropdown list (made by Dropdown::Show).
class DropdownItem : public Behaviour, public IPointerClickHandler {
 public:
  Ref<Dropdown> owner;
  int index = 0;
  void OnPointerClick(PointerEventData& eventData) override;
};

// The screen-wide catcher behind an open list.
class DropdownBlocker : public Behaviour, public IPointerClickHandler {
 public:
  Ref<Dropdown> owner;
  void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace engine
