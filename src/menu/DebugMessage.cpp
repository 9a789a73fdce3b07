/*
 * Takes the manager from its own object at Start, replacing an assigned one, and sends it the
 * formatted dpi.
 */
#include "src/menu/DebugMessage.h"

#include <fmt/format.h>

#include "engine/platform/Screen.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

void DebugMessage::Start() { manager = GetComponent<DebugMessageManager>(); }

void DebugMessage::Update() {
  menu_detail::Require(manager, "DebugMessage", "manager")->setText(fmt::format("{}", engine::Screen::dpi()));
}

}  // namespace quillora
