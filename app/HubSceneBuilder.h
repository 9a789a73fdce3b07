#pragma once

namespace engine {
class Button;
class Canvas;
class GameObject;
class InputField;
class Text;
}  // namespace engine

namespace quillora {
class MainMenuVRoidHub;
}
namespace quillora {
class VRMLicensePopupManager;
}
namespace quillora {
class VRoidLoginUI;
}

namespace quillora {

struct MenuScene;
class VRoidHubManager;

// The hosting-service part of the scene, for tests and the scene builder.
struct HubScene {
  VRoidHubManager* hubManager = nullptr;
  // Null when no hub.json is configured: the button then says so and stays inert.
  VRoidLoginUI* loginUI = nullptr;
  engine::Button* loginButton = nullptr;
  engine::Text* loginButtonText = nullptr;
  engine::Button* listConnectButton = nullptr;
  // Where the user pastes the code the browser shows; shown while a browser sign-in is open.
  engine::GameObject* codePanel = nullptr;
  engine::InputField* codeField = nullptr;
  engine::Button* codeButton = nullptr;
  // Ends the open browser sign-in.
  engine::Button* codeCancelButton = nullptr;
  // Why the last sign-in ended without signing in (cancelled, timed out); empty otherwise.
  engine::Text* signInMessage = nullptr;
  VRMLicensePopupManager* popup = nullptr;
  engine::Canvas* popupCanvas = nullptr;
  engine::Button* agreeButton = nullptr;
  engine::Button* disagreeButton = nullptr;
  MainMenuVRoidHub* hubList = nullptr;
};

// Adds the hosting-service client (configured from $XDG_CONFIG_HOME/quillora/hub.json), the sign-in button, the
// code entry, the usage-terms popup and the menu's hosting-service list to a menu built by BuildMainMenu.
// Call it right after BuildMainMenu, before the first frame (the menu's start-up uses it).
HubScene BuildHubScene(const MenuScene& menu);

}  // namespace quillora
