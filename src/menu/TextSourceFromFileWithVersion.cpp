/*
 * Takes the base class's list and fills the app version into each text before returning it.
 */
#include "src/menu/TextSourceFromFileWithVersion.h"

#include <string_view>

#include "engine/platform/Application.h"

namespace quillora {

std::string TextSourceFromFileWithVersion::PutVersion(std::string text, const std::string& version) {
  constexpr std::string_view placeholder = "version 0.0.0";
  const std::string replacement = "version " + version;
  // The search resumes behind the inserted text; otherwise a version of 0.0.0 would be found again
  // forever. With 1.2.3, each hit advances 13 characters.
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + replacement.size()))
    text.replace(at, placeholder.size(), replacement);
  return text;
}

std::vector<LocalizedText> TextSourceFromFileWithVersion::GetLocalizedTextList() {
  std::vector<LocalizedText> list = TextSourceFromFile::GetLocalizedTextList();
  for (LocalizedText& t : list) t.text = PutVersion(std::move(t.text), engine::Application::version());
  return list;
}

}  // namespace quillora
