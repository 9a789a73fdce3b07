#include "src/menu/VRoidHubCodePanel.h"

#include <string>

namespace quillora {

void VRoidHubCodePanel::Update() {
  const bool open = hub && hub->browserAuthorizeInstance() != nullptr && !hub->isAvailable();
  if (panel && panel->activeSelf() != open) panel->SetActive(open);
  const std::string text = hub && !open ? hub->signInMessage() : std::string();
  if (message && message->text() != text) message->setText(text);
  // The message's box (its parent) shows only with a message in it.
  if (message && message->transform()->parent()) {
    engine::GameObject* box = message->transform()->parent()->gameObject();
    if (box->activeSelf() != !text.empty()) box->SetActive(!text.empty());
  }
}

}  // namespace quillora
