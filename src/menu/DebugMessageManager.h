#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace quillora {

// A debug text line, hidden from its first enable until something activates it.
class DebugMessageManager : public engine::Behaviour {
 public:
  engine::Ref<engine::Text> debugTextField;

  std::string text() const;
  void setText(const std::string& value);

  void Start() override;
};

}  // namespace quillora
