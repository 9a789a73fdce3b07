/*
 * Runs the look-at passes in the order spine, head, eyes, and bends the spine toward a filtered
 * direction while the head and eye passes are not given the filter.
 */
#include "src/character/body/ConstraintLookAtIK.h"

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"

namespace quillora {

using engine::Vector3;

Vector3 IKSolverConstraintLookAt::HorizontalConstraint(const Vector3& v) {
  Vector3 h(v.x, 0, v.z);
  float len = h.magnitude();
  return len > 0.00001f ? h / len : Vector3();
}

void IKSolverConstraintLookAt::OnUpdate() {
  if (!(IKPositionWeight > 0)) return;
  if (IKPositionWeight > 1) IKPositionWeight = 1;
  // Without a live target the last IKPosition stays in use.
  if (engine::Transform* t = target.get()) IKPosition = t->position();
  SolveSpine(constraint_);
  SolveHead();
  SolveEyes();
}

void IKSolverConstraintLookAt::SolveSpine(const Constraint& transform) {
  if (!(bodyWeight > 0) || spine.empty()) return;
  engine::Transform* last = spine.back().transform.get();
  if (!last) return;
  Vector3 d = IKPosition + spineTargetOffset - last->position();
  float len = d.magnitude();
  // A target at the bone itself becomes a zero direction, which the check after the constraint
  // catches.
  d = len > 0.00001f ? d / len : Vector3();
  if (transform) d = transform(d);
  // A target straight above or below has no horizontal part: nothing to turn toward.
  if (!(d.sqrMagnitude() > 0)) return;
  GetForwards(spineForwards, spine.front().forward(), d, static_cast<int>(spine.size()), clampWeight);
  // The two weights multiply: 0.5 overall and 0.5 body turn the spine by 0.25.
  float w = IKPositionWeight * bodyWeight;
  for (size_t i = 0; i < spine.size(); ++i) spine[i].LookAt(spineForwards[i], w);
}

}  // namespace quillora
