/*
 * Passes reads and writes of the line through to the text field, and switches its own object off
 * at Start.
 */
#include "src/menu/DebugMessageManager.h"

#include "engine/core/GameObject.h"
#include "src/menu/MenuRequire.h"

namespace quillora {

void DebugMessageManager::Start() { gameObject()->SetActive(false); }

std::string DebugMessageManager::text() const {
  return menu_detail::Require(debugTextField, "DebugMessageManager", "debugTextField")->text();
}

void DebugMessageManager::setText(const std::string& value) {
  menu_detail::Require(debugTextField, "DebugMessageManager", "debugTextField")->setText(value);
}

}  // namespace quillora
