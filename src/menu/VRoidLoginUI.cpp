/*
 * Drives a connect and disconnect button from the state of the sign-in client. Init and every
 * accepted tap lead to ApplyStatus, which waits for the client and then sets icon, label, list
 * button and isConnecting to match. isWaiting starts out true, so taps are dropped until Init has
 * finished, and later while a tap is being handled.
 */
#include "src/menu/VRoidLoginUI.h"

#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace quillora {

void VRoidLoginUI::SetLabel(const char* text) {
  if (buttonText) buttonText->setText(text);
}

void VRoidLoginUI::SetListButtonShown(bool shown) {
  if (loginoutButtonInModelSelection) loginoutButtonInModelSelection->gameObject()->SetActive(shown);
}

engine::Task<void> VRoidLoginUI::Init() {
  const engine::Ref<VRoidLoginUI> self(this);
  // A first guess without waiting; ApplyStatus sets it again once the client is initialized.
  SetListButtonShown(!(vRoidHubManager && vRoidHubManager->isAuthorized()));
  isWaiting = true;
  // A failed status update must not leave the guard set for good: every later tap would be ignored.
  try {
    co_await ApplyStatus();
  } catch (const std::exception& e) {
    engine::Debug::LogErrorFormat("VRoidLoginUI: status update failed: {}", e.what());
  }
  if (self) isWaiting = false;
}

engine::Task<void> VRoidLoginUI::ApplyStatus() {
  const engine::Ref<VRoidLoginUI> self(this);
  const engine::Ref<quillora::VRoidHubManager> hub = vRoidHubManager;
  if (!hub) throw std::runtime_error("VRoidLoginUI: no hosting-service client");
  try {
    co_await hub->WaitInitializing();
  } catch (const quillora::VRoidHubManager::ApiErrorFormatException&) {
    // The face then follows isAvailable.
  }
  // Either object may have been destroyed during the wait.
  if (!self || !hub) co_return;
  if (!hub->isAvailable()) {
    if (userIconField) {
      userIconField->setTexture(nullptr);
      userIconField->gameObject()->SetActive(false);
    }
    SetLabel(ConnectLabel);
    SetListButtonShown(true);
    isConnecting = false;
    co_return;
  }
  std::shared_ptr<engine::Texture2D> icon = co_await hub->GetAccountIcon();
  if (!self) co_return;
  if (userIconField) {
    userIconField->setTexture(icon);
    userIconField->gameObject()->SetActive(true);
  }
  SetLabel(DisconnectLabel);
  SetListButtonShown(false);
  // Means that an account is connected, not that a sign-in is running; HandleClick uses it to
  // choose between sign-in and logout.
  isConnecting = true;
}

void VRoidLoginUI::OnButtonClicked() {
  if (isWaiting) return;
  // Set before the coroutine starts, so a second tap cannot start another one.
  isWaiting = true;
  HandleClick().Forget();
}

engine::Task<void> VRoidLoginUI::HandleClick() {
  const engine::Ref<VRoidLoginUI> self(this);
  try {
    if (!isConnecting) {
      SetLabel(ConnectingLabel);
      try {
        if (!vRoidHubManager) throw std::runtime_error("VRoidLoginUI: no hosting-service client");
        co_await vRoidHubManager->StartAuthorize();
      } catch (const std::exception& e) {
        // A failed sign-in ends here so that ApplyStatus still runs and replaces the "Connecting"
        // label.
        engine::Debug::LogWarning(e.what());
      }
      if (self) co_await ApplyStatus();
    } else {
      if (vRoidHubManager) vRoidHubManager->Logout();
      co_await ApplyStatus();
    }
  } catch (const std::exception& e) {
    engine::Debug::LogErrorFormat("VRoidLoginUI: status update failed: {}", e.what());
  }
  if (self) isWaiting = false;
}

void VRoidLoginUI::Reset() {
  userIconField = GetComponentInChildren<engine::RawImage>(true);
  loginoutButton = GetComponentInChildren<engine::Button>(true);
  buttonText = GetComponentInChildren<engine::Text>(true);
  if (engine::GameObject* listButton = engine::GameObject::Find("ConnectToVRoidHubButton"))
    loginoutButtonInModelSelection = listButton->GetComponent<engine::Button>();
}

}  // namespace quillora
