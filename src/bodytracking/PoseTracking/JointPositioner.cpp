/*
 * Clones a marker per landmark in Awake and ties twelve of them to the IK solver, eight as
 * effector targets and four as bend goals. From then on each marker's PoseSetter handles position
 * and weight, and this component only passes its enabled state on. poseSetters is filled in
 * landmark order, and LandmarkProxyFollower indexes it by landmark number, so that order has to
 * stay.
 */
#include "src/bodytracking/PoseTracking/JointPositioner.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ik/IKSolverFullBodyBiped.h"

namespace quillora {

using namespace engine;

namespace {

// Null means the landmark drives no effector; Awake then tries BoundBend. No landmark appears in
// both switches.
IKEffector* BoundEffector(IKSolverFullBodyBiped& s, BodyLandmark l) {
  switch (l) {
    case BodyLandmark::LeftShoulder: return &s.leftShoulderEffector;
    case BodyLandmark::RightShoulder: return &s.rightShoulderEffector;
    case BodyLandmark::LeftWrist: return &s.leftHandEffector;
    case BodyLandmark::RightWrist: return &s.rightHandEffector;
    case BodyLandmark::LeftHip: return &s.leftThighEffector;
    case BodyLandmark::RightHip: return &s.rightThighEffector;
    case BodyLandmark::LeftAnkle: return &s.leftFootEffector;
    case BodyLandmark::RightAnkle: return &s.rightFootEffector;
    default: return nullptr;
  }
}

IKConstraintBend* BoundBend(IKSolverFullBodyBiped& s, BodyLandmark l) {
  switch (l) {
    case BodyLandmark::LeftElbow: return &s.leftArmChain.bendConstraint;
    case BodyLandmark::RightElbow: return &s.rightArmChain.bendConstraint;
    case BodyLandmark::LeftKnee: return &s.leftLegChain.bendConstraint;
    case BodyLandmark::RightKnee: return &s.rightLegChain.bendConstraint;
    default: return nullptr;
  }
}

}  // namespace

void JointPositioner::Awake() {
  // May be null: the markers are still made and listed, just not bound to a solver.
  FullBodyBipedIK* ik = fullBodyBipedIK.get();
  GameObject* tmpl = jointTemplate.get();
  if (!tmpl) {
    // Without a template there is nothing to clone; the positioner stays without markers.
    Debug::LogError("JointPositioner: no joint template");
    return;
  }
  for (int i = 0; i < kBodyLandmarkCount; ++i) {
    const auto landmark = static_cast<BodyLandmark>(i);
    GameObject* marker = Object::Instantiate(tmpl, transform(), false);
    marker->setName(BodyLandmarkName(landmark));
    PoseSetter* setter = marker->GetComponent<PoseSetter>();
    if (!setter) {
      Debug::LogError("JointPositioner: the joint template carries no PoseSetter");
      continue;
    }
    setter->bodyLandmark = landmark;
    setter->solverOwner = ik;
    // A setter that is disabled gives its landmark zero IK weight in UpdatePos, so a new marker
    // must start with this component's state.
    setter->setEnabled(enabled());
    poseSetters.emplace_back(setter);
    if (!ik) continue;
    if (IKEffector* e = BoundEffector(ik->solver, landmark)) {
      e->target = marker->transform();
      // Full weight holds until the first UpdatePos sets it by the landmark's visibility.
      e->positionWeight = 1.0f;
    } else if (IKConstraintBend* b = BoundBend(ik->solver, landmark)) {
      b->bendGoal = marker->transform();
      b->weight = 1.0f;
    }
  }
}

void JointPositioner::OnEnable() { SetSettersEnabled(true); }
void JointPositioner::OnDisable() { SetSettersEnabled(false); }

void JointPositioner::SetSettersEnabled(bool value) {
  // Markers destroyed in the meantime read as null and are passed over.
  for (auto& s : poseSetters)
    if (PoseSetter* p = s.get()) p->setEnabled(value);
}

}  // namespace quillora
