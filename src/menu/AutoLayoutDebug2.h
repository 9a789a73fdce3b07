#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/ILayoutElement.h"

namespace quillora {

// A second probe, labelled, whose layout operations do nothing.
class AutoLayoutDebug2 : public engine::Behaviour, public engine::ILayoutController {
 public:
  std::string id;
  void SetLayoutHorizontal() override {}
  void SetLayoutVertical() override {}
};

}  // namespace quillora
