/*
 * Copies the scene's entries into a new list in stored order, so the first one typed is the
 * fallback when no language matches.
 */
#include "src/menu/TextSourceFromInspector.h"

namespace quillora {

std::vector<LocalizedText> TextSourceFromInspector::GetLocalizedTextList() {
  std::vector<LocalizedText> list;
  list.reserve(messageList.size());
  for (const auto& m : messageList) list.push_back(m.ToLocalMessange());
  return list;
}

void TextSourceFromInspector::Reset() {
  messageList = {{engine::SystemLanguage::English, ""}, {engine::SystemLanguage::Japanese, ""}};
}

}  // namespace quillora
