#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ik/IKSolver.h"

namespace engine {

// A component that owns one solver. The engine solves every enabled one on an active object after LateUpdate:
// look-at solvers first, then full-body solvers, each in creation order. Before animation it puts the solver's
// bones back to their rest pose (fixTransforms), so a bone no clip moves does not keep last frame's solution.
class IK : public Behaviour {
 public:
  ~IK() override;
  bool fixTransforms = true;

  virtual IKSolver* GetIKSolver() = 0;
  virtual void InitiateSolver();
  virtual void UpdateSolver();
  virtual void FixTransforms();
  virtual void OpenUserManual() {}
  virtual void OpenScriptReference() {}

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 protected:
  IK() = default;
  IK(const IK& o) : Behaviour(o), fixTransforms(o.fixTransforms) {}
};

namespace detail {
// The engine's solve step for one kind of solver (LoopHook::LookAtIK / LoopHook::FullBodyIK).
void RunIKSolvers(IKSolver::Kind kind);
}  // namespace detail

}  // namespace engine
