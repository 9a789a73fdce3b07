#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "src/menu/LocalizedText.h"

namespace quillora {

// Texts typed into the scene.
class TextSourceFromInspector : public engine::Behaviour, public ILocalizedTextSource {
 public:
  struct LocalizedTextInspector {
    engine::SystemLanguage language = engine::SystemLanguage::English;
    std::string text;
    LocalizedText ToLocalMessange() const { return {language, text}; }
  };

  std::vector<LocalizedTextInspector> messageList;

  std::vector<LocalizedText> GetLocalizedTextList() override;
  // Editor set-up: an empty English and an empty Japanese entry.
  void Reset();
};

}  // namespace quillora
