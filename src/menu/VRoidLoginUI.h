#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "src/models/VRoidHubManager.h"

namespace quillora {

// The menu's connect / disconnect button for the hosting service. Taps are ignored while an earlier one (or the
// first status update) is still being handled.
class VRoidLoginUI : public engine::Behaviour {
 public:
  static constexpr const char* ConnectLabel = "Connect to VRoid Hub";
  static constexpr const char* DisconnectLabel = "Disconnect from VRoid Hub";
  static constexpr const char* ConnectingLabel = "Connecting to VRoid Hub...";

  engine::Ref<engine::RawImage> userIconField;
  engine::Ref<engine::Button> loginoutButton;
  engine::Ref<engine::Text> buttonText;
  engine::Ref<engine::Button> loginoutButtonInModelSelection;
  engine::Ref<quillora::VRoidHubManager> vRoidHubManager;
  bool isConnecting = false;
  bool isWaiting = true;

  engine::Task<void> Init();
  engine::Task<void> ApplyStatus();
  void OnButtonClicked();
  // Editor set-up: binds the fields from this object's children and the scene.
  void Reset();

 private:
  engine::Task<void> HandleClick();
  void SetLabel(const char* text);
  void SetListButtonShown(bool shown);
};

}  // namespace quillora
