#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace quillora {

class CharacterManager;
class MainMenu;

// Scripted runs tap the first list item (or the item of `modelPath`, when set), then the call button once the
// character can be shown; the C key presses the call button in a window.
class MenuScript : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> modelListRoot;
  engine::Ref<engine::Button> callButton;
  engine::Ref<CharacterManager> characterManager;
  // The menu that lists `modelPath` after its scanned files.
  engine::Ref<MainMenu> mainMenu;
  std::string modelPath;
  bool scripted = false;
  float itemTapAfter = 0.5f;
  float callTapAfter = 2.0f;

  void Update() override;

 private:
  bool itemTapped_ = false;
  bool callTapped_ = false;
};

}  // namespace quillora
