/*
 * Works the menu without a finger: the C key presses the call button directly, and a scripted run
 * feeds one tap on a model item, then one on the call button. Update polls each frame, and two
 * flags keep the taps in order and stop repeats.
 */
#include "src/menu/MenuScript.h"

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/ui/RectTransform.h"
#include "src/character/hub/CharacterManager.h"
#include "src/common/ScriptStep.h"
#include "src/menu/MainMenu.h"
#include "src/menu/VRMItemManager.h"
#include "src/models/VRMImporter.h"

namespace quillora {
namespace {

void Tap(engine::RectTransform* rect) {
  if (!rect) return;
  engine::Vector3 c[4];
  rect->GetWorldCorners(c);
  // Corners 0 and 2 are diagonal, so their average is the centre: (100, 200) and (300, 260) give
  // (200, 230).
  engine::Input::FeedTap(engine::Input::kMouseFingerId, {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
}

}  // namespace

void MenuScript::Update() {
  if (callButton && engine::Input::GetKeyDown(engine::KeyCode::C)) callButton->Press();
  if (!scripted) return;
  const float now = engine::Time::time();
  if (!itemTapped_ && now >= itemTapAfter && !modelPath.empty() && mainMenu) {
    VRMItemManager* item = nullptr;
    for (const auto& importer : mainMenu->localImporters()) {
      auto* local = dynamic_cast<VRMImporter*>(importer.get());
      // find, unlike operator[], adds no empty entry for an importer without an item.
      auto it = mainMenu->itemDictionary.find(importer.get());
      if (local && local->path() == modelPath && it != mainMenu->itemDictionary.end()) item = it->second.get();
    }
    if (item)
      Tap(engine::RectTransform::Of(item->gameObject()));
    else
      engine::Debug::LogError("The model " + modelPath + " could not be listed");
    // Set even when no item matched, so the error is logged once and the fallback below cannot tap
    // another model.
    itemTapped_ = true;
    ScriptStep::Set("tapped " + modelPath);
  }
  // While the list has no active item the flag stays false, and the search repeats next frame.
  if (!itemTapped_ && now >= itemTapAfter && modelListRoot) {
    for (engine::Transform* child : modelListRoot->transform()->children())
      if (child->gameObject()->activeInHierarchy() && child->gameObject()->GetComponent<VRMItemManager>()) {
        Tap(engine::RectTransform::Of(child->gameObject()));
        itemTapped_ = true;
        ScriptStep::Set("tapped the first model");
        break;
      }
  }
  // callTapAfter is the earliest time, not a deadline: with 5 and a character ready at 8, the tap
  // comes at 8.
  if (itemTapped_ && !callTapped_ && now >= callTapAfter && callButton && characterManager &&
      characterManager->displayState() == CharacterManager::CharacterDisplayState::CanDisplay) {
    Tap(engine::RectTransform::Of(callButton->gameObject()));
    callTapped_ = true;
    ScriptStep::Set("tapped Call");
  }
}

}  // namespace quillora
