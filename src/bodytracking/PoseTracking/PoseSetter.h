#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "src/bodytracking/PoseTracking/BodyLandmark.h"

namespace engine {
class IKSolverFullBodyBiped;
class FullBodyBipedIK;
class MeshRenderer;
}  // namespace engine

namespace quillora {

// One joint marker: moved by the landmark tracker, and the IK target or bend goal of its landmark, whose weight
// follows the landmark's visibility.
class PoseSetter : public engine::Behaviour {
 public:
  BodyLandmark bodyLandmark = BodyLandmark::Nose;
  engine::Ref<engine::MeshRenderer> meshRenderer;
  // The IK component that owns the solver this marker drives: a Ref reads null once it is destroyed, so the
  // marker never writes into a dead solver.
  engine::Ref<engine::FullBodyBipedIK> solverOwner;
  engine::Vector3 initPos;
  engine::Quaternion initRot = engine::Quaternion::identity;

  BodyLandmark GetBodyLandmark() const { return bodyLandmark; }
  engine::IKSolverFullBodyBiped* solver() const;

  void Init(BodyLandmark landmark, engine::FullBodyBipedIK* ik);
  void UpdatePos(const engine::Vector3& position, bool visible);
  void SetIKWeight(bool visible);

  void Awake() override;
};

}  // namespace quillora
