#pragma once

#include <vector>

#include "engine/ik/IK.h"
#include "engine/ik/IKSolver.h"

namespace engine {

// Turns a spine chain, a head and eyes toward IKPosition (or the target's position). Each bone looks along the
// local axis that faced the root's forward when the chain was set. Clamp weights limit how far a bone may turn
// from its animated forward: 0 no limit, 0.5 at most 90 degrees, 1 not at all.
class IKSolverLookAt : public IKSolver {
 public:
  class LookAtBone : public Point {
   public:
    LookAtBone() = default;
    explicit LookAtBone(Transform* t) { transform = t; }
    // Local axis that faces forward.
    Vector3 axis = Vector3::forward;
    void Initiate(const Transform* root);
    Vector3 forward() const;
    // Turns the bone (and so its children) toward a world direction by `weight` (0..1).
    void LookAt(const Vector3& direction, float weight);
  };

  Ref<Transform> target;
  std::vector<LookAtBone> spine;
  LookAtBone head;
  std::vector<LookAtBone> eyes;
  float bodyWeight = 0.5f;
  float headWeight = 0.5f;
  float eyesWeight = 1;
  float clampWeight = 0.5f;
  float clampWeightHead = 0.5f;
  float clampWeightEyes = 0.5f;
  // Added to the target position for the spine only.
  Vector3 spineTargetOffset;
  // Per spine bone, the direction it is turned toward this frame.
  std::vector<Vector3> spineForwards;

  Kind kind() const override { return Kind::LookAt; }
  // Sets the bones (nulls are left out) and initiates with `root` when it is given.
  void SetChain(const std::vector<Transform*>& spineBones, Transform* headBone, const std::vector<Transform*>& eyeBones,
                Transform* root);
  void SetLookAtWeight(float weight, float body = 0, float headW = 1, float eyesW = 0.5f, float clamp = 0.5f,
                       float clampHead = 0.5f, float clampEyes = 0.3f);

  bool IsValid(std::string& message) const override;
  std::vector<Point*> GetPoints() override;
  Point* GetPoint(const Transform* t) override;
  void FixTransforms() override;
  void StoreDefaultLocalState() override;

  // The passes the solve is made of; derived solvers recombine them.
  void SolveSpine();
  void SolveHead();
  void SolveEyes();
  // forwards[i] for i < count: from baseForward toward targetForward (clamped), bone i taking (i+1)/count of the
  // turn, so the last bone faces the (clamped) target.
  void GetForwards(std::vector<Vector3>& forwards, const Vector3& baseForward, const Vector3& targetForward, int count,
                   float clamp) const;
  // `direction` limited to 180 * (1 - clamp) degrees from `baseForward`.
  static Vector3 ClampDirection(const Vector3& baseForward, const Vector3& direction, float clamp);

 protected:
  void OnInitiate() override;
  void OnUpdate() override;
};

// The look-at component.
class LookAtIK : public IK {
 public:
  IKSolverLookAt solver;
  IKSolver* GetIKSolver() override { return &solver; }
};

}  // namespace engine
