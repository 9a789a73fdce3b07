#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "src/menu/LocalizedText.h"

namespace quillora {

// Picks a label's text by the system language, once, when it is first enabled: the entry of that language,
// else the source's first entry.
class TextLocalizer : public engine::Behaviour {
 public:
  TextLocalizer() = default;
  TextLocalizer(const TextLocalizer& o)
      : engine::Behaviour(o), autoSetText(o.autoSetText), textSourceComponent(o.textSourceComponent) {}

  engine::Ref<engine::Text> autoSetText;               // may be unset
  engine::Ref<engine::Component> textSourceComponent;  // scene

  // The source on the object of textSourceComponent, looked up on first use and kept.
  ILocalizedTextSource* textSource();
  const std::string& GetMessage() const { return message; }
  // Editor set-up: the text on this object.
  void Reset();

  void OnEnable() override;

 private:
  void Choose();
  ILocalizedTextSource* _textSource = nullptr;
  engine::Ref<engine::Component> sourceHolder_;  // the component that is _textSource, so a destroyed one reads null
  std::string message;
  bool chosen_ = false;
};

}  // namespace quillora
