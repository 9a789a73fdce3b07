#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/menu/DebugMessageManager.h"

namespace quillora {

// Writes the screen density (dots per inch) into the debug line every frame.
class DebugMessage : public engine::Behaviour {
 public:
  engine::Ref<DebugMessageManager> manager;

  void Start() override;
  void Update() override;
};

}  // namespace quillora
