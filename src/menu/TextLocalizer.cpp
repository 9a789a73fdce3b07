/*
 * Fills a label once: the first OnEnable runs Choose, which gets the list from the cached source,
 * picks the entry for the system language and writes it to the label. Exceptions on that path end
 * in OnEnable's log.
 */
#include "src/menu/TextLocalizer.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "src/common/ZanthMerlis/EmulatableLanguage.h"

namespace quillora {

ILocalizedTextSource* TextLocalizer::textSource() {
  // The raw pointer cannot tell that its component was destroyed, so it counts only while
  // sourceHolder_ is non-null; otherwise the search runs again.
  if (_textSource && sourceHolder_) return _textSource;
  _textSource = nullptr;
  if (!textSourceComponent) return nullptr;
  for (size_t i = 0; i < textSourceComponent->gameObject()->componentCount(); ++i) {
    engine::Component* c = textSourceComponent->gameObject()->componentAt(i);
    // The first component that implements the interface wins.
    if (auto* source = dynamic_cast<ILocalizedTextSource*>(c)) {
      _textSource = source;
      sourceHolder_ = c;
      break;
    }
  }
  return _textSource;
}

void TextLocalizer::Reset() { autoSetText = GetComponent<engine::Text>(); }

void TextLocalizer::OnEnable() {
  if (chosen_) return;
  // Set before the attempt, so a failed choice is not retried on later enables.
  chosen_ = true;
  try {
    Choose();
  } catch (const std::exception& e) {
    // The label keeps the scene's text.
    engine::Debug::LogErrorFormat("TextLocalizer on \"{}\": {}", gameObject()->name(), e.what());
  }
}

void TextLocalizer::Choose() {
  ILocalizedTextSource* source = textSource();
  if (!source) throw std::runtime_error("no text source");
  const std::vector<LocalizedText> list = source->GetLocalizedTextList();
  if (list.empty()) throw std::runtime_error("the text source has no entry");
  const engine::SystemLanguage language = ZanthMerlis::EmulatableLanguage::systemLanguage();
  message = TextFor(list, language).text;
  if (autoSetText) autoSetText->setText(message);
}

}  // namespace quillora
