#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace quillora {

class CharacterManager;

// Scripted runs tap the first list item, then the call button once the character can be shown; the C key
// presses the call button in a window.
class MenuScript : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> modelListRoot;
  engine::Ref<engine::Button> callButton;
  engine::Ref<CharacterManager> characterManager;
  bool scripted = false;
  float itemTapAfter = 0.5f;
  float callTapAfter = 2.0f;

  void Update() override;

 private:
  bool itemTapped_ = false;
  bool callTapped_ = false;
};

}  // namespace quillora
