#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "src/menu/LocalizedText.h"
#include "src/menu/TextAsset.h"

namespace quillora {

// Texts held in text files; the phone-specific entries are appended after the general ones at creation,
// so a general entry of the same language wins.
class TextSourceFromFile : public engine::Behaviour, public ILocalizedTextSource {
 public:
  struct LocalizedTextAsset {
    engine::SystemLanguage language = engine::SystemLanguage::English;
    std::shared_ptr<TextAsset> text;
    // Throws std::runtime_error for an entry without a file.
    LocalizedText ToLocalMessange() const;
  };

  std::vector<LocalizedTextAsset> messageList;
  std::vector<LocalizedTextAsset> messageListAndroid;

  void Awake() override;
  std::vector<LocalizedText> GetLocalizedTextList() override;
};

}  // namespace quillora
