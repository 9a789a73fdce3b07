#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace quillora {

// The scene's store of manga-symbol effect templates ("ManpuHeart", "ManpuKiraKira").
class ManpuResources : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> manpuTemplates;  // scene

  // The first template whose object name is exactly `name`, else null.
  engine::GameObject* GetEffectTemplate(std::string_view name) const;
};

}  // namespace quillora
