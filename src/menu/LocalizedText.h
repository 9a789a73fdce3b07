#pragma once

#include <string>
#include <vector>

#include "engine/platform/Application.h"

namespace quillora {

// One text of a menu label in one language.
struct LocalizedText {
  engine::SystemLanguage language = engine::SystemLanguage::English;
  std::string text;
};

// Where a localizer takes its texts from; the list order decides the fallback (the first entry).
class ILocalizedTextSource {
 public:
  virtual ~ILocalizedTextSource() = default;
  virtual std::vector<LocalizedText> GetLocalizedTextList() = 0;
};

}  // namespace quillora
