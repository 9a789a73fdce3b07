/*
 * Holds the life cycle the solvers share: Initiate validates the set-up and records the rest pose,
 * and Update runs the solve between its two hooks. A derived class supplies the validation, the
 * bones and the solve itself.
 */
#include "engine/ik/IKSolver.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

void IKSolver::Point::StoreDefaultLocalState() {
  if (Transform* t = transform.get()) {
    defaultLocalPosition = t->localPosition();
    defaultLocalRotation = t->localRotation();
  }
}

void IKSolver::Point::FixTransform() {
  if (Transform* t = transform.get()) t->SetLocalPositionAndRotation(defaultLocalPosition, defaultLocalRotation);
}

Transform* IKSolver::GetRoot() const { return root_.get(); }

void IKSolver::Initiate(Transform* root) {
  OnPreInitiate.Invoke();
  root_ = root;
  // Cleared before the checks, so a failed second Initiate leaves the solver idle instead of
  // running on its old set-up.
  initiated_ = false;
  std::string message;
  if (!root) {
    Debug::LogWarning("IK solver: no root transform");
    return;
  }
  if (!IsValid(message)) {
    Debug::LogWarning("IK solver: " + message);
    return;
  }
  OnInitiate();
  StoreDefaultLocalState();
  initiated_ = true;
  OnPostInitiate.Invoke();
}

void IKSolver::Update() {
  OnPreUpdate.Invoke();
  // Only the solve depends on initiation; the hooks around it fire either way.
  if (initiated_) OnUpdate();
  OnPostUpdate.Invoke();
}

}  // namespace engine
