/*
 * Builds the text list from file-backed entries: Awake merges both lists into messageList, and
 * GetLocalizedTextList reads the file texts out in that order.
 */
#include "src/menu/TextSourceFromFile.h"

#include <stdexcept>

namespace quillora {

LocalizedText TextSourceFromFile::LocalizedTextAsset::ToLocalMessange() const {
  if (!text) throw std::runtime_error("a text entry has no file");
  return {language, text->text};
}

void TextSourceFromFile::Awake() {
  messageList.insert(messageList.end(), messageListAndroid.begin(), messageListAndroid.end());
}

std::vector<LocalizedText> TextSourceFromFile::GetLocalizedTextList() {
  std::vector<LocalizedText> list;
  list.reserve(messageList.size());
  // One entry without a file throws here, so the caller gets no list at all.
  for (const auto& m : messageList) list.push_back(m.ToLocalMessange());
  return list;
}

}  // namespace quillora
