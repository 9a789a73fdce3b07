#include "src/character/hub/CharacterBehaviours.h"

#include "src/character/ActionOrderManager.h"
#include "src/character/body/BipedIKAnimation.h"
#include "src/common/ZanthMerlis/EngineObjectExtensions.h"

using ZanthMerlis::EngineObjectExtensions;

// The gaze and breathing components are wired here once they can be linked into the character library; until
// then the character animates, blinks and gestures without them.
void CharacterBehaviours::AddGaze(engine::GameObject*, engine::Transform*, engine::Animator*) {}
void CharacterBehaviours::SetGazeTarget(engine::GameObject*, engine::Transform*, engine::Animator*) {}
void CharacterBehaviours::AddBreath(engine::GameObject*) {}
engine::IKSolver* CharacterBehaviours::LookAtSolver(engine::GameObject*) { return nullptr; }
void CharacterBehaviours::SetLookAtEnabled(engine::GameObject*, bool) {}

void CharacterBehaviours::AddGesture(engine::GameObject* model) {
  EngineObjectExtensions::GetOrAddComponent<BipedIKAnimation>(model, [](BipedIKAnimation* g) { g->Initialize(); });
}

void CharacterBehaviours::RegisterSteps(ActionOrderManager& order, engine::GameObject* model) {
  engine::Ref<BipedIKAnimation> gesture(model->GetComponent<BipedIKAnimation>());
  order.RegisterAction([gesture] { if (gesture) gesture->PostLookAt(); }, ActionOrderManager::ActionList::OnSolveLookAt);
}
