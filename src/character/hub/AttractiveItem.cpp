/*
 * Registers an item with the hub and, when the hub calls back, makes the item's transform the gaze
 * target.
 */
#include "src/character/hub/AttractiveItem.h"

#include "src/character/hub/CharacterManager.h"

namespace quillora {

void AttractiveItem::Init(CharacterManager* characterManager) {
  if (characterManager) characterManager->RegisterAttractiveObject(this);
}

void AttractiveItem::SetTarget(CharacterManager* characterManager) {
  if (characterManager) characterManager->SetLookAtTarget(transform());
}

}  // namespace quillora
