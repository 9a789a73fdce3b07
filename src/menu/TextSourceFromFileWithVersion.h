#pragma once

#include "src/menu/TextSourceFromFile.h"

namespace quillora {

// The file texts with "version 0.0.0" replaced by the running app's version.
class TextSourceFromFileWithVersion : public TextSourceFromFile {
 public:
  std::vector<LocalizedText> GetLocalizedTextList() override;
  // Every occurrence of "version 0.0.0" in `text` becomes "version " + `version`.
  static std::string PutVersion(std::string text, const std::string& version);
};

}  // namespace quillora
