#pragma once

#include <map>

#include "engine/core/Behaviour.h"
#include "engine/ik/IKSolver.h"

namespace quillora {

// Chains the character's per-frame steps into the IK solvers' hooks at fixed points around the two solves:
// before the look-at solve, after it, and after the full-body solve.
class ActionOrderManager : public engine::Behaviour {
 public:
  // Slots in call order. SolveLookAt and SolveIK only mark where the solves happen.
  enum class ActionList : int {
    UpdateIKTarget = 0,
    SolveLookAt = 1,
    OnSolveLookAt = 2,
    SolveIK = 3,
    OnSolveIK = 4,
    EyeLookAt = 5,
    Blink = 6,
    Breath = 7,
    BlendShapeAdjuster = 8,
  };
  using Action = engine::IKSolver::UpdateDelegate;
  using Hook = engine::IKSolver::Hook;

  ActionOrderManager() = default;

  // Replaces whatever was stored under the slot.
  void RegisterAction(Action action, ActionList actionId);
  // Empties the look-at pre-update and full-body post-update hooks, then appends the registered steps in slot
  // order; the look-at post-update hook keeps what it holds and gets the steps between the two solves.
  void ApplyAction(Hook& preUpdateLookAt, Hook& postUpdateLookAt, Hook& postUpdateIK);

  const std::map<ActionList, Action>& actionDic() const { return actionDic_; }

 private:
  std::map<ActionList, Action> actionDic_;
};

}  // namespace quillora
