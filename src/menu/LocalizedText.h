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

// The entry of `language` in a non-empty list, else the list's first entry.
inline const LocalizedText& TextFor(const std::vector<LocalizedText>& list, engine::SystemLanguage language) {
  for (const LocalizedText& entry : list)
    if (entry.language == language) return entry;
  return list.front();
}

// Where a localizer takes its texts from; the list order decides the fallback (the first entry).
class ILocalizedTextSource {
 public:
  virtual ~ILocalizedTextSource() = default;
  virtual std::vector<LocalizedText> GetLocalizedTextList() = 0;
};

}  // namespace quillora
