/*
 * Keeps the text as UTF-8 but edits it as code points, so limits, deletion and masking count
 * characters, not bytes. Keys read in OnUpdateSelected go through ProcessText, which filters them
 * with Accepts, and end in SetText, where the text, the label and onValueChanged are kept in step.
 * An edit runs from ActivateInputField, which saves the text, to DeactivateInputField, which
 * restores it if canceled_ is set.
 */
#include "engine/ui/InputField.h"

#include <cctype>

#include "engine/platform/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextGenerator.h"

namespace engine {

namespace {

// US layout: what Shift makes of a key.
char Shifted(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  static const char* from = "1234567890-=[]\\;',./`";
  static const char* to = "!@#$%^&*()_+{}|:\"<>?~";
  // The two strings pair up by position, so they must keep equal length and order: '1' gives '!',
  // '/' gives '?'. A key in neither, such as the blank, stays as it is.
  for (int i = 0; from[i]; ++i)
    if (from[i] == c) return to[i];
  return c;
}

}  // namespace

void InputField::OnEnable() {
  Selectable::OnEnable();
  UpdateLabel();
}

void InputField::OnDisable() {
  if (focused_) DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::SetText(const std::string& v, bool send) {
  std::u32string cps = DecodeUtf8(v);
  if (characterLimit > 0 && static_cast<int>(cps.size()) > characterLimit) cps.resize(characterLimit);
  std::string nv = EncodeUtf8(cps);
  // Compared after the cut: with limit 3 and text "abc", setting "abcd" changes nothing and raises
  // no event.
  if (nv == text_) return;
  text_ = nv;
  UpdateLabel();
  if (send) onValueChanged.Invoke(text_);
}

void InputField::setText(const std::string& v) { SetText(v, true); }
void InputField::SetTextWithoutNotify(const std::string& v) { SetText(v, false); }

void InputField::ActivateInputField() {
  // A second activation during an edit must not overwrite original_, or Escape would restore the
  // wrong text.
  if (focused_ || !IsActive() || !IsInteractable()) return;
  focused_ = true;
  canceled_ = false;
  original_ = text_;
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared first, so a nested call from a listener or a deselection returns at once and onEndEdit
  // is raised once per edit.
  focused_ = false;
  if (canceled_) SetText(original_, true);
  canceled_ = false;
  onEndEdit.Invoke(text_);
}

bool InputField::Accepts(char32_t c, const std::u32string& current) const {
  if (c == U'\n') return lineType == LineType::MultiLineNewline;
  if (c < 0x20 || c == 0x7F) return false;
  bool digit = c >= U'0' && c <= U'9';
  // std::isalpha is defined only for unsigned char values and EOF, so the range is tested first.
  bool letter = c < 0x80 && std::isalpha(static_cast<int>(c));
  switch (contentType) {
    case ContentType::IntegerNumber: return digit || (c == U'-' && current.empty());
    case ContentType::DecimalNumber:
      return digit || (c == U'-' && current.empty()) || (c == U'.' && current.find(U'.') == std::u32string::npos);
    case ContentType::Alphanumeric: return digit || letter;
    case ContentType::Pin: return digit;
    case ContentType::Name: return letter || c == U' ' || c == U'\'' || c >= 0x80;
    default: return true;
  }
}

void InputField::ProcessText(const std::string& typed) {
  if (readOnly) return;
  std::u32string cur = DecodeUtf8(text_);
  for (char32_t c : DecodeUtf8(typed)) {
    if (characterLimit > 0 && static_cast<int>(cur.size()) >= characterLimit) break;
    // Each character is judged against those already taken: "1.2.3" typed into an empty
    // DecimalNumber field becomes "1.23".
    if (Accepts(c, cur)) cur.push_back(c);
  }
  SetText(EncodeUtf8(cur), true);
}

void InputField::OnUpdateSelected() {
  if (!focused_) return;
  bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  if (Input::GetKeyDown(KeyCode::Escape)) {
    // Set before the deselection, which may itself end the edit through OnDeselect.
    canceled_ = true;
    if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(nullptr);
    DeactivateInputField();
    return;
  }
  if (Input::GetKeyDown(KeyCode::Return)) {
    if (lineType == LineType::MultiLineNewline) {
      ProcessText("\n");
    } else {
      if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(nullptr);
      DeactivateInputField();
      return;
    }
  }
  if (Input::GetKeyDown(KeyCode::Backspace) && !readOnly && !text_.empty()) {
    std::u32string cur = DecodeUtf8(text_);
    cur.pop_back();
    SetText(EncodeUtf8(cur), true);
  }
  std::string typed;
  // Relies on KeyCode values 32 to 126 being the ASCII codes of the keys.
  for (int k = 32; k < 127; ++k)
    if (Input::GetKeyDown(static_cast<KeyCode>(k)))
      typed.push_back(shift ? Shifted(static_cast<char>(k)) : static_cast<char>(k));
  if (!typed.empty()) ProcessText(typed);
}

void InputField::UpdateLabel() {
  if (Text* t = textComponent.get()) {
    if (contentType == ContentType::Password || contentType == ContentType::Pin) {
      size_t n = DecodeUtf8(text_).size();
      t->setText(std::string(n, '*'));
    } else {
      t->setText(text_);
    }
  }
  if (Graphic* p = placeholder.get()) p->setEnabled(text_.empty());
}

}  // namespace engine
