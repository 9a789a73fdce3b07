/*
 * Poses a biped by shifting the pelvis, turning the lowest spine bone and then bending each limb
 * with a closed-form two-bone solve. SetToReferences must come first: it wires the bones into
 * effectors, chains and rest-pose points and ends by calling Initiate. OnUpdate then copies
 * targets into the effectors and works from the pelvis outward, because each step moves the bones
 * that the next one measures. IKPositionWeight scales every step.
 */
#include "engine/ik/IKSolverFullBodyBiped.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace engine {
namespace {

// Any unit vector perpendicular to v.
Vector3 Perpendicular(const Vector3& v) {
  // The helper axis must not be parallel to v, or the cross product vanishes. For a unit v, up
  // serves until v is nearly vertical, then forward takes over.
  Vector3 p = Vector3::Cross(v, std::fabs(v.y) < 0.9f ? Vector3::up : Vector3::forward);
  return p.normalized();
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

IKEffector& IKSolverFullBodyBiped::GetEffector(FullBodyBipedEffector e) {
  switch (e) {
    case FullBodyBipedEffector::Body: return bodyEffector;
    case FullBodyBipedEffector::LeftShoulder: return leftShoulderEffector;
    case FullBodyBipedEffector::RightShoulder: return rightShoulderEffector;
    case FullBodyBipedEffector::LeftThigh: return leftThighEffector;
    case FullBodyBipedEffector::RightThigh: return rightThighEffector;
    case FullBodyBipedEffector::LeftHand: return leftHandEffector;
    case FullBodyBipedEffector::RightHand: return rightHandEffector;
    case FullBodyBipedEffector::LeftFoot: return leftFootEffector;
    case FullBodyBipedEffector::RightFoot: return rightFootEffector;
  }
  return bodyEffector;
}

FBIKChain& IKSolverFullBodyBiped::GetChain(FullBodyBipedChain c) {
  switch (c) {
    case FullBodyBipedChain::LeftArm: return leftArmChain;
    case FullBodyBipedChain::RightArm: return rightArmChain;
    case FullBodyBipedChain::LeftLeg: return leftLegChain;
    case FullBodyBipedChain::RightLeg: return rightLegChain;
  }
  return leftArmChain;
}

void IKSolverFullBodyBiped::SetToReferences(const BipedReferences& r, Transform* node) {
  refs_ = r;
  // Without a given node the lowest spine bone is taken, or the pelvis when there is no spine.
  rootNode = node ? node : (r.spine.empty() ? r.pelvis.get() : r.spine.front().get());
  bodyEffector.bone = r.pelvis;
  leftShoulderEffector.bone = r.leftUpperArm;
  rightShoulderEffector.bone = r.rightUpperArm;
  leftThighEffector.bone = r.leftThigh;
  rightThighEffector.bone = r.rightThigh;
  leftHandEffector.bone = r.leftHand;
  rightHandEffector.bone = r.rightHand;
  leftFootEffector.bone = r.leftFoot;
  rightFootEffector.bone = r.rightFoot;
  leftArmChain.bones = {r.leftUpperArm, r.leftForearm, r.leftHand};
  rightArmChain.bones = {r.rightUpperArm, r.rightForearm, r.rightHand};
  leftLegChain.bones = {r.leftThigh, r.leftCalf, r.leftFoot};
  rightLegChain.bones = {r.rightThigh, r.rightCalf, r.rightFoot};
  // Rebuilding the list invalidates pointers handed out earlier by GetPoints and GetPoint.
  points_.clear();
  auto add = [&](const Ref<Transform>& t) {
    if (!t) return;
    // A bone listed twice gets a single point, so its rest pose is stored and restored once.
    for (auto& p : points_)
      if (p.transform == t) return;
    Point p;
    p.transform = t;
    points_.push_back(p);
  };
  // The head and eyes get no point, so FixTransforms does not reset them.
  add(r.pelvis);
  for (auto& s : r.spine) add(s);
  for (FBIKChain* c : {&leftArmChain, &rightArmChain, &leftLegChain, &rightLegChain})
    for (auto& b : c->bones) add(b);
  Initiate(r.root.get());
}

void IKSolverFullBodyBiped::SetLimbOrientations(const BipedLimbOrientations& o) {
  orientations_ = o;
  orientationsSet_ = true;
  const BipedLimbOrientation* per[4] = {&o.leftArm, &o.rightArm, &o.leftLeg, &o.rightLeg};
  FBIKChain* chains[4] = {&leftArmChain, &rightArmChain, &leftLegChain, &rightLegChain};
  for (int i = 0; i < 4; ++i) {
    Transform* last = chains[i]->bones[2].get();
    Vector3 world = per[i]->lastBoneLeftAxis.normalized();
    // Stores the axis in the last bone's own frame, using its rotation at this moment; SolveLimb
    // multiplies by the later rotation to get back to world space. The index must match the limb
    // numbers passed in OnUpdate: left arm, right arm, left leg, right leg.
    lastBoneLeftLocal_[static_cast<size_t>(i)] = last ? Quaternion::Inverse(last->rotation()) * world : world;
  }
}

bool IKSolverFullBodyBiped::IsValid(std::string& message) const {
  if (!refs_.isFilled()) {
    message = "full-body biped references are missing a bone";
    return false;
  }
  return true;
}

std::vector<IKSolver::Point*> IKSolverFullBodyBiped::GetPoints() {
  std::vector<Point*> out;
  for (auto& p : points_) out.push_back(&p);
  return out;
}

IKSolver::Point* IKSolverFullBodyBiped::GetPoint(const Transform* t) {
  for (auto& p : points_)
    if (p.transform.get() == t) return &p;
  return nullptr;
}

void IKSolverFullBodyBiped::FixTransforms() {
  for (auto& p : points_) p.FixTransform();
}

void IKSolverFullBodyBiped::StoreDefaultLocalState() {
  for (auto& p : points_) p.StoreDefaultLocalState();
}

void IKSolverFullBodyBiped::OnInitiate() {
  if (!orientationsSet_)
    SetLimbOrientations(orientations_);
  else
    SetLimbOrientations(orientations_);  // the bones may have changed since
  // Effectors start at the bones' present pose, so a weight raised before a position is set pulls
  // toward that pose.
  for (IKEffector* e :
       {&bodyEffector, &leftShoulderEffector, &rightShoulderEffector, &leftThighEffector, &rightThighEffector,
        &leftHandEffector, &rightHandEffector, &leftFootEffector, &rightFootEffector}) {
    if (Transform* b = e->bone.get()) {
      e->position = b->position();
      e->rotation = b->rotation();
    }
  }
}

void IKSolverFullBodyBiped::ReadTargets() {
  for (IKEffector* e :
       {&bodyEffector, &leftShoulderEffector, &rightShoulderEffector, &leftThighEffector, &rightThighEffector,
        &leftHandEffector, &rightHandEffector, &leftFootEffector, &rightFootEffector}) {
    // A target overwrites the effector at each solve; without one, the values set by the caller
    // stay.
    if (Transform* t = e->target.get()) {
      e->position = t->position();
      e->rotation = t->rotation();
    }
  }
}

void IKSolverFullBodyBiped::OnUpdate() {
  float w = Mathf::Clamp01(IKPositionWeight);
  // The negated test also returns on NaN, which a plain w <= 0 would let through.
  if (!(w > 0)) return;
  ReadTargets();

  // Body: the body effector and the thighs pull the pelvis.
  Transform* pelvis = refs_.pelvis.get();
  Vector3 offset;
  if (bodyEffector.positionWeight > 0)
    offset += (bodyEffector.position - pelvis->position()) * (Mathf::Clamp01(bodyEffector.positionWeight) * w);
  // Each thigh counts for half: both 0.2 off in the same direction at full weight move the pelvis
  // by 0.2, one alone by 0.1. This adds to the body effector's pull.
  for (IKEffector* e : {&leftThighEffector, &rightThighEffector})
    if (e->positionWeight > 0 && e->bone)
      offset += (e->position - e->bone->position()) * (Mathf::Clamp01(e->positionWeight) * w * 0.5f);
  if (offset.sqrMagnitude() > 0 && Finite(offset)) pelvis->setPosition(pelvis->position() + offset);

  // Shoulders: the first spine bone turns the shoulder midpoint toward the weighted shoulder targets.
  float wl = Mathf::Clamp01(leftShoulderEffector.positionWeight) * w;
  float wr = Mathf::Clamp01(rightShoulderEffector.positionWeight) * w;
  if ((wl > 0 || wr > 0) && !refs_.spine.empty()) {
    Transform* pivot = refs_.spine.front().get();
    Vector3 l = refs_.leftUpperArm->position(), r = refs_.rightUpperArm->position();
    Vector3 mid = (l + r) * 0.5f;
    // The midpoint moves by half the weighted sum of both errors, so one shoulder 0.2 off at full
    // weight shifts the goal by 0.1.
    Vector3 goal = mid + ((leftShoulderEffector.position - l) * wl + (rightShoulderEffector.position - r) * wr) * 0.5f;
    Vector3 from = mid - pivot->position(), to = goal - pivot->position();
    // A turn about the pivot keeps the midpoint's distance, so the goal gives only a direction.
    // Vectors shorter than about 1e-5 have no dependable direction and are skipped.
    if (from.sqrMagnitude() > 1e-10f && to.sqrMagnitude() > 1e-10f && Finite(to))
      pivot->setRotation(Quaternion::FromToRotation(from, to) * pivot->rotation());
  }

  // Limbs come last because the pelvis and spine steps carry their upper bones along. The final
  // argument selects the stored left axis, and below 2 it means an arm.
  SolveLimb(leftArmChain, leftHandEffector, 0);
  SolveLimb(rightArmChain, rightHandEffector, 1);
  SolveLimb(leftLegChain, leftFootEffector, 2);
  SolveLimb(rightLegChain, rightFootEffector, 3);
}

// Finds where the middle joint and tip should be, then turns the upper and middle bones to reach
// them. Only rotations are written, so the bones keep their lengths.
void IKSolverFullBodyBiped::SolveLimb(FBIKChain& chain, IKEffector& end, int limb) {
  float w = Mathf::Clamp01(IKPositionWeight);
  float pw = Mathf::Clamp01(end.positionWeight) * w;
  float rw = Mathf::Clamp01(end.rotationWeight) * w;
  float bw = Mathf::Clamp01(chain.bendConstraint.weight) * w;
  Transform* upper = chain.bones[0].get();
  Transform* middle = chain.bones[1].get();
  Transform* last = chain.bones[2].get();
  if (!upper || !middle || !last) return;

  // A bend weight alone is enough to enter: the goal then stays at the current tip and the middle
  // joint swings around the root-tip line.
  if (pw > 0 || bw > 0) {
    Vector3 root = upper->position(), mid = middle->position(), tip = last->position();
    float a = (mid - root).magnitude(), b = (tip - mid).magnitude();
    Vector3 goal = Finite(end.position) ? Vector3::LerpUnclamped(tip, end.position, pw) : tip;
    Vector3 toGoal = goal - root;
    float c = toGoal.magnitude();
    // A bone of almost no length gives no angle to solve, so the bend is skipped, though the end
    // rotation below still applies.
    if (a > 1e-6f && b > 1e-6f) {
      Vector3 dir = c > 1e-6f ? toGoal / c : (tip - root).normalized();
      if (dir.sqrMagnitude() == 0) dir = (mid - root).normalized();
      // The bend direction: where the middle joint sits off the root-goal line.
      Vector3 bend = Vector3::ProjectOnPlane(mid - root, (tip - root).normalized()).normalized();
      if (bend.sqrMagnitude() == 0) {
        Vector3 left = last->rotation() * lastBoneLeftLocal_[static_cast<size_t>(limb)];
        // Reached when the limb is straight and shows no bend of its own. For a leg along (0,-1,0)
        // with left (-1,0,0), the cross product is (0,0,-1), and the leg's sign flips it to
        // (0,0,1); arms keep the unflipped side.
        bend = Vector3::Cross(dir, left).normalized() * (limb < 2 ? 1.0f : -1.0f);
      }
      if (Transform* g = chain.bendConstraint.bendGoal.get(); g && bw > 0) {
        Vector3 toBendGoal = Vector3::ProjectOnPlane(g->position() - root, dir).normalized();
        // A bend goal lying on the root-goal line projects to zero and is ignored, leaving the
        // limb's own bend.
        if (toBendGoal.sqrMagnitude() > 0) bend = Vector3::Slerp(bend, toBendGoal, bw).normalized();
      }
      // The bend was measured against the old root-tip line. It must be a unit vector square to
      // dir, or the new middle joint would not lie at distance a from the root.
      bend = Vector3::ProjectOnPlane(bend, dir).normalized();
      if (bend.sqrMagnitude() == 0) bend = Perpendicular(dir);
      // Law of cosines, reach limited to the limb's length (unreachable: straight toward the goal).
      float reach = Mathf::Clamp(c, std::fabs(a - b) + 1e-5f, (a + b) * 0.99999f);
      // With a, b and reach all 0.3, cosA is 0.5, so the joint sits 0.15 along dir and about 0.26
      // out along bend. The lower limit on reach keeps the divisor above zero.
      float cosA = Mathf::Clamp((a * a + reach * reach - b * b) / (2 * a * reach), -1.0f, 1.0f);
      float sinA = std::sqrt(Mathf::Max(0.0f, 1 - cosA * cosA));
      Vector3 newMid = root + dir * (a * cosA) + bend * (a * sinA);
      Vector3 newTip = root + dir * reach;
      if (Finite(newMid) && Finite(newTip)) {
        upper->setRotation(Quaternion::FromToRotation(mid - root, newMid - root) * upper->rotation());
        // Positions are read again because turning the upper bone has just moved the middle joint
        // and the tip.
        Vector3 m2 = middle->position();
        middle->setRotation(Quaternion::FromToRotation(last->position() - m2, newTip - m2) * middle->rotation());
      }
    }
  }
  // Comes after the bend, which carries the last bone along and would otherwise disturb the
  // rotation set here.
  if (rw > 0) last->setRotation(Quaternion::Slerp(last->rotation(), end.rotation, rw));
}

void FullBodyBipedIK::SetReferences(const BipedReferences& refs, Transform* rootNode) {
  references = refs;
  // isFilled demands a root, so the component's own transform stands in before the solver gets its
  // copy.
  if (!references.root) references.root = transform();
  solver.SetToReferences(references, rootNode);
}

void FullBodyBipedIK::InitiateSolver() {
  // SetToReferences calls Initiate itself, so the base method is not needed. Passing the present
  // rootNode keeps an earlier choice, and a null one is chosen afresh.
  if (references.isFilled()) solver.SetToReferences(references, solver.rootNode.get());
}

}  // namespace engine
