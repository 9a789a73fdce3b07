/*
 * Loads the built-in avatar and asks the character manager to show the character, on the C key or
 * once at a scripted time.
 */
#include "app/CharacterCaller.h"

#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "src/character/hub/CharacterManager.h"
#include "src/models/BuiltInAvatar.h"
#include "src/models/VRMImporter.h"
#include "src/models/VRMLoader.h"

namespace quillora {

void CharacterCaller::Start() {
  if (!loader) return;
  engine::Ref<CharacterCaller> self(this);
  LoadBuiltInAvatar(*loader)
      .ContinueWith([self](std::shared_ptr<VRMImporter> imported) {
        if (self) self->importer_ = std::move(imported);
      })
      .Forget();
}

void CharacterCaller::Update() {
  if (!characterManager) return;
  bool call = engine::Input::GetKeyDown(engine::KeyCode::C);
  // The scripted call waits past appearAfter until the manager reports CanDisplay. The key skips
  // that check, and both in one frame still make a single call.
  if (!scriptedCallDone_ && appearAfter >= 0 && engine::Time::time() >= appearAfter &&
      characterManager->displayState() == CharacterManager::CharacterDisplayState::CanDisplay) {
    scriptedCallDone_ = true;
    call = true;
  }
  if (call) characterManager->AppearCharacter();
}

}  // namespace quillora
