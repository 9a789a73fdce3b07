#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/Canvas.h"

namespace quillora {

// Shows and hides other canvases with one: the panels' buttons beside the menu go when the menu's canvas is
// switched off (head-mounted mode with the menu hidden) and come back with it.
class CanvasEnabledFollower : public engine::Behaviour {
 public:
  engine::Ref<engine::Canvas> leader;
  std::vector<engine::Ref<engine::Canvas>> followers;

  void LateUpdate() override;
};

}  // namespace quillora
