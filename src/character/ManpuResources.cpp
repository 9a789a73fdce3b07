/*
 * Finds effect templates by exact object name, passing over unset entries in the list.
 */
#include "src/character/ManpuResources.h"

namespace quillora {

engine::GameObject* ManpuResources::GetEffectTemplate(std::string_view name) const {
  for (const auto& t : manpuTemplates)
    if (t && t->name() == name) return t.get();
  return nullptr;
}

}  // namespace quillora
