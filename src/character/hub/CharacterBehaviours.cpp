/*
 * Sets up and connects the body components that the hub needs on a model. The Add functions come
 * first, because RegisterSteps looks the components up once and hands the action order callbacks
 * bound to them. The remaining functions reach the gaze and look-at parts later and do nothing, or
 * return null, when these are absent.
 */
#include "src/character/hub/CharacterBehaviours.h"

#include "src/character/ActionOrderManager.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/character/body/BreathController.h"
#include "src/character/body/CharacterLookAtController.h"
#include "src/character/body/ConstraintLookAtIK.h"
#include "src/common/ZanthMerlis/EngineObjectExtensions.h"

namespace quillora {

using Fornequil::BreathController::BreathController;
using ZanthMerlis::EngineObjectExtensions;

// A controller that already exists keeps its old target here; SetGazeTarget is the call that moves
// it.
void CharacterBehaviours::AddGaze(engine::GameObject* model, engine::Transform* target, engine::Animator* animator) {
  EngineObjectExtensions::GetOrAddComponent<CharacterLookAtController>(
      model, [target, animator](CharacterLookAtController* c) { c->Initalize(target, animator); });
}

void CharacterBehaviours::SetGazeTarget(engine::GameObject* model, engine::Transform* target,
                                        engine::Animator* animator) {
  if (!model) return;
  if (auto* gaze = model->GetComponent<CharacterLookAtController>()) gaze->Initalize(target, animator);
}

void CharacterBehaviours::AddBreath(engine::GameObject* model) {
  // The action order calls Breath after the full-body solve; the component's own update would breathe twice.
  EngineObjectExtensions::GetOrAddComponent<BreathController>(
      model, [](BreathController* b) { b->updateTiming = Fornequil::BreathController::UpdateTiming::None; });
}

// The solver is a member of the component, so the pointer must not be kept beyond the component's
// life.
engine::IKSolver* CharacterBehaviours::LookAtSolver(engine::GameObject* model) {
  auto* ik = model ? model->GetComponent<ConstraintLookAtIK>() : nullptr;
  return ik ? &ik->solver : nullptr;
}

void CharacterBehaviours::SetLookAtEnabled(engine::GameObject* model, bool enabled) {
  if (!model) return;
  if (auto* ik = model->GetComponent<ConstraintLookAtIK>()) ik->setEnabled(enabled);
}

void CharacterBehaviours::AddGesture(engine::GameObject* model) {
  EngineObjectExtensions::GetOrAddComponent<BipedIKAnimation>(model, [](BipedIKAnimation* g) { g->Initialize(); });
}

// Call this after the Add functions: a component missing now leaves its Ref empty, and adding it
// later does not bring its step to life. `model` must not be null.
void CharacterBehaviours::RegisterSteps(ActionOrderManager& order, engine::GameObject* model) {
  using Slot = ActionOrderManager::ActionList;
  // Refs, so a step of a destroyed component is skipped rather than called.
  engine::Ref<CharacterLookAtController> gaze(model->GetComponent<CharacterLookAtController>());
  engine::Ref<BipedIKAnimation> gesture(model->GetComponent<BipedIKAnimation>());
  engine::Ref<BreathController> breath(model->GetComponent<BreathController>());
  // The callbacks capture their Refs by value, so they stay usable after this function returns.
  order.RegisterAction(
      [gaze] {
        if (gaze) gaze->UpdateIKTarget();
      },
      Slot::UpdateIKTarget);
  order.RegisterAction(
      [gesture] {
        if (gesture) gesture->PostLookAt();
      },
      Slot::OnSolveLookAt);
  // The gaze controller takes part twice: its target is updated in one slot and its eyes are
  // turned in another.
  order.RegisterAction(
      [gaze] {
        if (gaze) gaze->UpdateEyeLootAt();
      },
      Slot::EyeLookAt);
  order.RegisterAction(
      [breath] {
        if (breath) breath->Breath();
      },
      Slot::Breath);
}

}  // namespace quillora
