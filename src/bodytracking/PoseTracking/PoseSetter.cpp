/*
 * Moves one marker and passes its landmark's visibility on to the IK solver. Awake records the
 * marker's starting local position, and UpdatePos then sets position, IK weight and renderer
 * together. LandmarkProxyFollower reads the renderer's state to tell whether a hip is seen.
 */
#include "src/bodytracking/PoseTracking/PoseSetter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ik/IKSolverFullBodyBiped.h"
#include "engine/render/MeshRenderer.h"

namespace quillora {

using namespace engine;

IKSolverFullBodyBiped* PoseSetter::solver() const {
  FullBodyBipedIK* ik = solverOwner.get();
  // The solver lives inside the IK component, so its address is fetched for each use and not
  // stored.
  return ik ? &ik->solver : nullptr;
}

void PoseSetter::Init(BodyLandmark landmark, FullBodyBipedIK* ik) {
  bodyLandmark = landmark;
  solverOwner = ik;
}

void PoseSetter::Awake() {
  initPos = transform()->localPosition();
  initRot = Quaternion::identity;
  meshRenderer = GetComponent<MeshRenderer>();
}

void PoseSetter::UpdatePos(const Vector3& position, bool visible) {
  // Set afresh from the starting offset, so repeated calls do not add up: with initPos (0, 1, 0),
  // position (1, 0, 2) always gives (1, 1, 2).
  transform()->setLocalPosition(position + initPos);
  // A disabled setter releases the IK even for a seen landmark, while the marker still moves and
  // shows.
  SetIKWeight(visible && enabled());
  if (MeshRenderer* r = meshRenderer.get()) r->setEnabled(visible);
}

void PoseSetter::SetIKWeight(bool visible) {
  IKSolverFullBodyBiped* s = solver();
  if (!s) return;
  const float w = visible ? 1.0f : 0.0f;
  // These cases must match BoundEffector and BoundBend in JointPositioner; a landmark bound there
  // but absent here would keep its initial weight when unseen.
  switch (bodyLandmark) {
    case BodyLandmark::LeftShoulder: s->leftShoulderEffector.positionWeight = w; break;
    case BodyLandmark::RightShoulder: s->rightShoulderEffector.positionWeight = w; break;
    case BodyLandmark::LeftElbow: s->leftArmChain.bendConstraint.weight = w; break;
    case BodyLandmark::RightElbow: s->rightArmChain.bendConstraint.weight = w; break;
    case BodyLandmark::LeftWrist: s->leftHandEffector.positionWeight = w; break;
    case BodyLandmark::RightWrist: s->rightHandEffector.positionWeight = w; break;
    case BodyLandmark::LeftHip: s->leftThighEffector.positionWeight = w; break;
    case BodyLandmark::RightHip: s->rightThighEffector.positionWeight = w; break;
    case BodyLandmark::LeftKnee: s->leftLegChain.bendConstraint.weight = w; break;
    case BodyLandmark::RightKnee: s->rightLegChain.bendConstraint.weight = w; break;
    case BodyLandmark::LeftAnkle: s->leftFootEffector.positionWeight = w; break;
    case BodyLandmark::RightAnkle: s->rightFootEffector.positionWeight = w; break;
    default: break;
  }
}

}  // namespace quillora
