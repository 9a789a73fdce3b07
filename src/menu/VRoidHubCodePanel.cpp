#include "src/menu/VRoidHubCodePanel.h"

#include <string>

#include "engine/core/Time.h"

namespace quillora {

void VRoidHubCodePanel::Update() {
  const bool open = hub && hub->browserAuthorizeInstance() != nullptr && !hub->isAvailable();
  if (panel && panel->activeSelf() != open) panel->SetActive(open);
  if (!message) return;
  const std::string text = hub && !open ? hub->signInMessage() : std::string();
  if (message->text() != text) {
    message->setText(text);
    shownAt_ = engine::Time::unscaledTime();
  }
  // The message's box (its parent) shows a while after the message came, then gets out of the camera view.
  if (engine::Transform* parent = message->transform()->parent()) {
    const bool show = !text.empty() && engine::Time::unscaledTime() - shownAt_ < MessageSeconds;
    if (parent->gameObject()->activeSelf() != show) parent->gameObject()->SetActive(show);
  }
}

}  // namespace quillora
