#pragma once

#include <array>
#include <vector>

#include "engine/ik/BipedReferences.h"
#include "engine/ik/IK.h"
#include "engine/ik/IKSolver.h"

namespace engine {

enum class FullBodyBipedEffector {
  Body,
  LeftShoulder,
  RightShoulder,
  LeftThigh,
  RightThigh,
  LeftHand,
  RightHand,
  LeftFoot,
  RightFoot
};
enum class FullBodyBipedChain { LeftArm, RightArm, LeftLeg, RightLeg };

// A point the solver pulls a bone toward: `position`/`rotation` (copied from `target` each solve when set),
// scaled by the weights.
struct IKEffector {
  Ref<Transform> bone;
  Ref<Transform> target;
  Vector3 position;
  Quaternion rotation;
  float positionWeight = 0;
  float rotationWeight = 0;
};

// Bends a limb's middle joint toward `bendGoal` by `weight`; otherwise the limb keeps the plane it is bent in.
struct IKConstraintBend {
  Ref<Transform> bendGoal;
  float weight = 0;
};

struct FBIKChain {
  IKConstraintBend bendConstraint;
  // Upper, middle and last bone (thigh, calf, foot or upper arm, forearm, hand).
  std::array<Ref<Transform>, 3> bones;
};

// Per limb, in world axes of the rest pose: the forward axis of the upper and of the lower bone and the left axis
// of the last bone. The last bone's left axis sets the bend plane of a limb held straight.
struct BipedLimbOrientation {
  Vector3 upperBoneForwardAxis = Vector3::forward;
  Vector3 lowerBoneForwardAxis = Vector3::forward;
  Vector3 lastBoneLeftAxis = Vector3::up;
};
struct BipedLimbOrientations {
  BipedLimbOrientation leftArm{Vector3::forward, Vector3::forward, Vector3::up};
  BipedLimbOrientation rightArm{Vector3::forward, Vector3::forward, Vector3::down};
  BipedLimbOrientation leftLeg{Vector3::forward, Vector3::forward, Vector3::left};
  BipedLimbOrientation rightLeg{Vector3::forward, Vector3::forward, Vector3::left};
};

// Full-body biped IK: the body effector (and the thighs) move the pelvis, the shoulders turn the spine, and each
// limb solves as two bones (law of cosines) in its bend plane. Unreachable targets straighten the limb toward
// them; degenerate input leaves a limb as it is.
class IKSolverFullBodyBiped : public IKSolver {
 public:
  IKEffector bodyEffector, leftShoulderEffector, rightShoulderEffector, leftThighEffector, rightThighEffector,
      leftHandEffector, rightHandEffector, leftFootEffector, rightFootEffector;
  FBIKChain leftArmChain, rightArmChain, leftLegChain, rightLegChain;
  Ref<Transform> rootNode;

  Kind kind() const override { return Kind::FullBody; }
  IKEffector& GetEffector(FullBodyBipedEffector e);
  FBIKChain& GetChain(FullBodyBipedChain c);
  IKConstraintBend& GetBendConstraint(FullBodyBipedChain c) { return GetChain(c).bendConstraint; }

  // Binds the bones and initiates with references.root.
  void SetToReferences(const BipedReferences& references, Transform* rootNode = nullptr);
  void SetLimbOrientations(const BipedLimbOrientations& orientations);

  bool IsValid(std::string& message) const override;
  std::vector<Point*> GetPoints() override;
  Point* GetPoint(const Transform* t) override;
  void FixTransforms() override;
  void StoreDefaultLocalState() override;

 protected:
  void OnInitiate() override;
  void OnUpdate() override;

 private:
  void SolveLimb(FBIKChain& chain, IKEffector& end, int limb);
  void ReadTargets();
  BipedReferences refs_;
  std::vector<Point> points_;
  BipedLimbOrientations orientations_;
  std::array<Vector3, 4> lastBoneLeftLocal_{};  // per limb, in the last bone's local space
  bool orientationsSet_ = false;
};

// The full-body biped IK component.
class FullBodyBipedIK : public IK {
 public:
  BipedReferences references;
  IKSolverFullBodyBiped solver;
  IKSolver* GetIKSolver() override { return &solver; }
  void SetReferences(const BipedReferences& refs, Transform* rootNode = nullptr);
  bool ReferencesError(std::string& errorMessage) const {
    return BipedReferences::SetupError(references, errorMessage);
  }
  void InitiateSolver() override;
};

}  // namespace engine
