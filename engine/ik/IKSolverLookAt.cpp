/*
 * Turns a spine chain, a head and eyes toward one world point, rotating each bone part of the way
 * by weight. Initiation records, per bone, the local axis that matches the root's forward; each
 * update then refreshes IKPosition from the target and runs the spine, head and eye passes. That
 * order matters: turning a bone carries its children, so a later pass aims from the pose the
 * earlier one left. Goal directions go through ClampDirection before a bone turns, and the
 * overall, part and bone weights multiply.
 */
#include "engine/ik/IKSolverLookAt.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {

// The pose at this moment defines "forward", so call it in the rest pose. Without a transform or
// root the axis keeps its earlier value.
void IKSolverLookAt::LookAtBone::Initiate(const Transform* root) {
  Transform* t = transform.get();
  if (!t || !root) return;
  // Brings the root's forward into bone space. A bone yawed 90 degrees from a root facing +Z has
  // its own +Z along world +X, so its axis becomes (-1, 0, 0).
  Vector3 a = Quaternion::Inverse(t->rotation()) * root->forward();
  axis = a.sqrMagnitude() > 0 ? a.normalized() : Vector3::forward;
}

Vector3 IKSolverLookAt::LookAtBone::forward() const {
  Transform* t = transform.get();
  return t ? t->rotation() * axis : Vector3::forward;
}

void IKSolverLookAt::LookAtBone::LookAt(const Vector3& direction, float w) {
  Transform* t = transform.get();
  // Written as !(w > 0) so that a NaN weight is rejected too.
  if (!t || !(w > 0) || direction.sqrMagnitude() < 1e-10f) return;
  if (w > 1) w = 1;
  Quaternion turn = Quaternion::FromToRotation(forward(), direction);
  // The turn is in world space, so it multiplies from the left. Slerp from identity takes the
  // fraction w of it: a 60 degree turn at 0.5 gives 30.
  t->setRotation(Quaternion::Slerp(Quaternion::identity, turn, w) * t->rotation());
}

void IKSolverLookAt::SetChain(const std::vector<Transform*>& spineBones, Transform* headBone,
                              const std::vector<Transform*>& eyeBones, Transform* root) {
  spine.clear();
  for (Transform* t : spineBones)
    if (t) spine.emplace_back(t);
  head = LookAtBone(headBone);
  eyes.clear();
  for (Transform* t : eyeBones)
    if (t) eyes.emplace_back(t);
  // Without a root the new bones keep the default +Z axis until the solver is initiated.
  if (root) Initiate(root);
}

// Omitted arguments overwrite the current settings: passing only `weight` sets bodyWeight to 0,
// which switches the spine pass off.
void IKSolverLookAt::SetLookAtWeight(float weight, float body, float headW, float eyesW, float clamp, float clampHead,
                                     float clampEyes) {
  IKPositionWeight = Mathf::Clamp01(weight);
  bodyWeight = Mathf::Clamp01(body);
  headWeight = Mathf::Clamp01(headW);
  eyesWeight = Mathf::Clamp01(eyesW);
  clampWeight = Mathf::Clamp01(clamp);
  clampWeightHead = Mathf::Clamp01(clampHead);
  clampWeightEyes = Mathf::Clamp01(clampEyes);
}

// The head may be absent, but each spine and eye entry needs a transform, since the solve passes
// dereference those unchecked. A repeated bone is refused because it would be turned more than
// once per update.
bool IKSolverLookAt::IsValid(std::string& message) const {
  if (!head.transform && spine.empty() && eyes.empty()) {
    message = "look-at needs a head, spine or eye bone";
    return false;
  }
  std::vector<const Transform*> seen;
  auto check = [&](const LookAtBone& b) {
    const Transform* t = b.transform.get();
    if (!t) return true;
    for (const Transform* s : seen)
      if (s == t) return false;
    seen.push_back(t);
    return true;
  };
  bool ok = check(head);
  for (const auto& b : spine) ok = ok && b.transform && check(b);
  for (const auto& b : eyes) ok = ok && b.transform && check(b);
  if (!ok) message = "look-at bones are missing or repeat";
  return ok;
}

// The pointers refer to elements of `spine` and `eyes`, so they dangle once SetChain or a resize
// changes those vectors.
std::vector<IKSolver::Point*> IKSolverLookAt::GetPoints() {
  std::vector<Point*> out;
  for (auto& b : spine) out.push_back(&b);
  if (head.transform) out.push_back(&head);
  for (auto& b : eyes) out.push_back(&b);
  return out;
}

IKSolver::Point* IKSolverLookAt::GetPoint(const Transform* t) {
  for (Point* p : GetPoints())
    if (p->transform.get() == t) return p;
  return nullptr;
}

void IKSolverLookAt::FixTransforms() {
  for (auto& b : spine) b.FixTransform();
  if (head.transform) head.FixTransform();
  for (auto& b : eyes) b.FixTransform();
}

void IKSolverLookAt::StoreDefaultLocalState() {
  for (auto& b : spine) b.StoreDefaultLocalState();
  if (head.transform) head.StoreDefaultLocalState();
  for (auto& b : eyes) b.StoreDefaultLocalState();
}

void IKSolverLookAt::OnInitiate() {
  Transform* root = root_.get();
  for (auto& b : spine) b.Initiate(root);
  head.Initiate(root);
  for (auto& b : eyes) b.Initiate(root);
  spineForwards.assign(spine.size(), Vector3::forward);
  // Runs after the axes are set, because head.forward() uses them. With no target the point lies 3
  // units ahead of the head, which leaves the head's aim unchanged at first.
  if (Transform* t = target.get())
    IKPosition = t->position();
  else if (head.transform)
    IKPosition = head.transform->position() + head.forward() * 3.0f;
}

void IKSolverLookAt::OnUpdate() {
  if (!(IKPositionWeight > 0)) return;
  IKPositionWeight = Mathf::Clamp01(IKPositionWeight);
  if (Transform* t = target.get()) IKPosition = t->position();
  SolveSpine();
  SolveHead();
  SolveEyes();
}

// A zero direction comes back as zero, so callers must be ready for that; a zero base returns the
// direction unclamped.
Vector3 IKSolverLookAt::ClampDirection(const Vector3& baseForward, const Vector3& direction, float clamp) {
  Vector3 d = direction.normalized();
  Vector3 b = baseForward.normalized();
  if (d.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return d;
  if (clamp <= 0) return d;
  if (clamp >= 1) return b;
  float maxAngle = 180.0f * (1.0f - clamp);
  float angle = Vector3::Angle(b, d);
  if (angle <= maxAngle) return d;
  if (angle > 179.9f) {
    // Straight behind: any turn axis will do; take one perpendicular to the base.
    Vector3 axis = Vector3::Cross(b, std::fabs(b.y) < 0.99f ? Vector3::up : Vector3::right).normalized();
    return Quaternion::AngleAxis(maxAngle, axis) * b;
  }
  // With clamp 0.5 the limit is 90 degrees, so a direction 120 degrees off is slerped by 90/120 =
  // 0.75 and ends at 90.
  return Vector3::Slerp(b, d, maxAngle / angle).normalized();
}

void IKSolverLookAt::GetForwards(std::vector<Vector3>& forwards, const Vector3& baseForward,
                                 const Vector3& targetForward, int count, float clamp) const {
  // Only grows the vector; entries past `count` keep their old values.
  if (static_cast<int>(forwards.size()) < count) forwards.resize(static_cast<size_t>(count));
  if (count <= 0) return;
  Vector3 clamped = ClampDirection(baseForward, targetForward, clamp);
  if (clamped.sqrMagnitude() == 0) clamped = baseForward;
  // For three bones and a 90 degree turn the directions lie at 30, 60 and 90 degrees.
  for (int i = 0; i < count; ++i)
    forwards[static_cast<size_t>(i)] = Vector3::Slerp(baseForward, clamped, static_cast<float>(i + 1) / count);
}

void IKSolverLookAt::SolveSpine() {
  if (!(bodyWeight > 0) || spine.empty()) return;
  Vector3 d = IKPosition + spineTargetOffset - spine.back().transform->position();
  d = d.magnitude() > 0.00001f ? d.normalized() : Vector3();
  if (d.sqrMagnitude() == 0) return;
  // Directions are worked out in world space before any bone turns, so a child already carried
  // round by its parent turns only by what remains. Aim is taken from the last bone, the base
  // forward from the first.
  GetForwards(spineForwards, spine.front().forward(), d, static_cast<int>(spine.size()), clampWeight);
  for (size_t i = 0; i < spine.size(); ++i)
    spine[i].LookAt(spineForwards[i], IKPositionWeight * bodyWeight * spine[i].weight);
}

void IKSolverLookAt::SolveHead() {
  if (!(headWeight > 0) || !head.transform) return;
  Vector3 d = IKPosition - head.transform->position();
  if (d.magnitude() <= 0.00001f) return;
  // The clamp is measured from the head's forward after the spine pass, and the weight applies
  // afterwards: a target 120 degrees off, clamped to 90, turns the head 45 at a combined weight of
  // 0.5.
  head.LookAt(ClampDirection(head.forward(), d, clampWeightHead), IKPositionWeight * headWeight * head.weight);
}

void IKSolverLookAt::SolveEyes() {
  if (!(eyesWeight > 0)) return;
  for (auto& e : eyes) {
    // Each eye aims from its own position, so the eyes converge on a near point. An eye sitting on
    // the point is skipped without stopping the others.
    Vector3 d = IKPosition - e.transform->position();
    if (d.magnitude() <= 0.00001f) continue;
    e.LookAt(ClampDirection(e.forward(), d, clampWeightEyes), IKPositionWeight * eyesWeight * e.weight);
  }
}

}  // namespace engine
