#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Graphic;
class Text;

// A one-line (or multi-line) text entry. Selecting it (a press) focuses it; while focused it takes the keys
// pressed each frame from Input (letters, digits, blanks and ASCII marks; Shift for capitals), Backspace deletes,
// Return ends the edit (or breaks the line in MultiLineNewline), Escape ends it restoring the text from before.
// Ending the edit, also by deselecting, raises onEndEdit with the text.
class InputField : public Selectable, public IUpdateSelectedHandler, public IPointerClickHandler {
 public:
  enum class ContentType {
    Standard = 0,
    IntegerNumber = 2,
    DecimalNumber = 3,
    Alphanumeric = 4,
    Name = 5,
    Password = 7,
    Pin = 8
  };
  enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

  InputField() = default;
  InputField(const InputField& o)
      : Selectable(o),
        textComponent(o.textComponent),
        placeholder(o.placeholder),
        characterLimit(o.characterLimit),
        contentType(o.contentType),
        lineType(o.lineType),
        readOnly(o.readOnly),
        text_(o.text_) {}

  Ref<Text> textComponent;
  // Shown while the text is empty.
  Ref<Graphic> placeholder;
  // 0: no limit; counts characters.
  int characterLimit = 0;
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  bool readOnly = false;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Cut to the limit; raises onValueChanged when it changes.
  void setText(const std::string& v);
  void SetTextWithoutNotify(const std::string& v);
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();
  // Typed text (scripted input, composed characters): validated per character and cut to the limit.
  void ProcessText(const std::string& typed);

  void OnSelect() override { ActivateInputField(); }
  void OnDeselect() override { DeactivateInputField(); }
  void OnUpdateSelected() override;
  void OnPointerClick(PointerEventData&) override {}
  void Start() override { UpdateLabel(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool Accepts(char32_t c, const std::u32string& current) const;
  void SetText(const std::string& v, bool send);
  void UpdateLabel();
  std::string text_;
  std::string original_;
  bool focused_ = false;
  bool canceled_ = false;
};

}  // namespace engine
