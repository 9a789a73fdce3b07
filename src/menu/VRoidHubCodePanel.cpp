#include "src/menu/VRoidHubCodePanel.h"

namespace quillora {

void VRoidHubCodePanel::Update() {
  const bool open = hub && hub->browserAuthorizeInstance() != nullptr && !hub->isAvailable();
  if (panel && panel->activeSelf() != open) panel->SetActive(open);
}

}  // namespace quillora
