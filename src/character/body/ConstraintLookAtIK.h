#pragma once

#include <functional>

#include "engine/ik/IK.h"
#include "engine/ik/IKSolverLookAt.h"
#include "engine/math/Vector3.h"

namespace quillora {

// A look-at solver whose spine pass turns toward a constrained direction (e.g. horizontal only).
class IKSolverConstraintLookAt : public engine::IKSolverLookAt {
 public:
  using Constraint = std::function<engine::Vector3(const engine::Vector3&)>;

  const Constraint& constraint() const { return constraint_; }
  void setConstraint(Constraint c) { constraint_ = std::move(c); }

  using engine::IKSolverLookAt::SolveSpine;
  // The spine pass with `transform` applied to the look direction; a zero result leaves the spine alone.
  void SolveSpine(const Constraint& transform);

  // (x, y, z) -> (x, 0, z) normalised; zero when the horizontal part is too short.
  static engine::Vector3 HorizontalConstraint(const engine::Vector3& v);

 protected:
  void OnUpdate() override;

 private:
  Constraint constraint_ = [](const engine::Vector3& v) { return v; };
};

// The look-at component that owns an IKSolverConstraintLookAt.
class ConstraintLookAtIK : public engine::IK {
 public:
  ConstraintLookAtIK() = default;
  ConstraintLookAtIK(const ConstraintLookAtIK& o) : engine::IK(o), solver(o.solver) {}
  IKSolverConstraintLookAt solver;
  engine::IKSolver* GetIKSolver() override { return &solver; }
};

}  // namespace quillora
