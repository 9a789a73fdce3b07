/*
 * Keeps one callable per slot and deals them into three hooks by walking the slots in enum order,
 * so the order of registration has no effect on the order of calls.
 */
#include "src/character/ActionOrderManager.h"

#include <utility>

namespace quillora {

void ActionOrderManager::RegisterAction(Action action, ActionList actionId) {
  actionDic_[actionId] = std::move(action);
}

void ActionOrderManager::ApplyAction(Hook& preUpdateLookAt, Hook& postUpdateLookAt, Hook& postUpdateIK) {
  preUpdateLookAt.Clear();
  postUpdateIK.Clear();
  ActionList phase = ActionList::UpdateIKTarget;
  for (int i = static_cast<int>(ActionList::UpdateIKTarget); i <= static_cast<int>(ActionList::BlendShapeAdjuster);
       ++i) {
    const auto slot = static_cast<ActionList>(i);
    // The two markers are not looked up, even if something is registered under them; they only
    // switch the target hook. Blink (6) comes after SolveIK (3), so it lands in postUpdateIK.
    if (slot == ActionList::SolveLookAt || slot == ActionList::SolveIK) {
      phase = slot;
      continue;
    }
    auto it = actionDic_.find(slot);
    if (it == actionDic_.end() || !it->second) continue;
    Hook& hook = phase == ActionList::UpdateIKTarget ? preUpdateLookAt
                 : phase == ActionList::SolveLookAt  ? postUpdateLookAt
                                                     : postUpdateIK;
    hook.Add(it->second);
  }
}

}  // namespace quillora
