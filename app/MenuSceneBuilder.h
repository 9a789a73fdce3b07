#pragma once

#include <string>

namespace quillora {
class CharacterManager;
}
namespace quillora {
class HMDModeManager;
}
namespace quillora {
class MainMenu;
}
namespace quillora {
class ScreenShotManager;
}

namespace engine {
class ARCameraManager;
class Button;
class Canvas;
class GameObject;
}  // namespace engine

namespace quillora {

class VRMLoader;

// What the menu needs from the rest of the AR scene.
struct MenuSceneRefs {
  VRMLoader* loader = nullptr;
  CharacterManager* characterManager = nullptr;
  engine::GameObject* arCamera = nullptr;  // the AR camera's object; the eye cameras become its children
  // Scripted runs: tap the built-in avatar's list item, then the call button once the character can be shown.
  bool scripted = false;
  // When set, listed as a Models-folder file and tapped by the scripted run in place of the built-in avatar.
  std::string modelPath = {};
};

// The menu's part of the scene, for tests and the scene builder.
struct MenuScene {
  MainMenu* menu = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::GameObject* modelListRoot = nullptr;
  engine::Button* callCharacterButton = nullptr;
  engine::Button* screenShotButton = nullptr;
  engine::Button* hmdButton = nullptr;
  HMDModeManager* hmdModeManager = nullptr;
  ScreenShotManager* screenShotManager = nullptr;
};

// Builds the menu canvas (scaled to the phone screen), the event system, the head-mounted eye cameras and the
// screenshot caption canvas, and wires them to the loader and the character.
MenuScene BuildMainMenu(const MenuSceneRefs& refs);

}  // namespace quillora
