/*
 * Exercises the link between the landmark markers and the full-body IK solver without a running
 * tracker. The fixture creates the markers and binds some of them to the solver; the tests then
 * call UpdatePos by hand and read back the transform, the renderer and the matching solver weight.
 * Markers and solver have separate lifetimes, so each must cope with the other being destroyed
 * first.
 */
#include "tests/src/bodytracking/BodyTrackingFixture.h"

using namespace bodytest;
using namespace engine;

namespace {

using Markers = TrackerTest;

TEST_F(Markers, OneMarkerPerLandmarkWithTwelveBoundToTheSolver) {
  MakeMarkers();
  ASSERT_EQ(positioner->poseSetters.size(), 33u);
  ASSERT_EQ(markerRoot->transform()->childCount(), 33);
  // A child's index is its landmark number, so 11 must be LeftShoulder and 32, the last,
  // RightFootIndex.
  EXPECT_EQ(markerRoot->transform()->GetChild(11)->name(), "LeftShoulder");
  EXPECT_EQ(markerRoot->transform()->GetChild(32)->name(), "RightFootIndex");
  const IKSolverFullBodyBiped& s = ik->solver;
  // Shoulders, wrists, hips and ankles are effector targets (eight); elbows and knees are only
  // bend goals (four), so their weight sits on the chain's bend constraint.
  const std::pair<BodyLandmark, const Ref<Transform>*> effectors[] = {
      {BodyLandmark::LeftShoulder, &s.leftShoulderEffector.target},
      {BodyLandmark::RightShoulder, &s.rightShoulderEffector.target},
      {BodyLandmark::LeftWrist, &s.leftHandEffector.target},
      {BodyLandmark::RightWrist, &s.rightHandEffector.target},
      {BodyLandmark::LeftHip, &s.leftThighEffector.target},
      {BodyLandmark::RightHip, &s.rightThighEffector.target},
      {BodyLandmark::LeftAnkle, &s.leftFootEffector.target},
      {BodyLandmark::RightAnkle, &s.rightFootEffector.target},
      {BodyLandmark::LeftElbow, &s.leftArmChain.bendConstraint.bendGoal},
      {BodyLandmark::RightElbow, &s.rightArmChain.bendConstraint.bendGoal},
      {BodyLandmark::LeftKnee, &s.leftLegChain.bendConstraint.bendGoal},
      {BodyLandmark::RightKnee, &s.rightLegChain.bendConstraint.bendGoal}};
  for (auto [landmark, target] : effectors)
    EXPECT_EQ(target->get(), Marker(landmark)->transform()) << BodyLandmarkName(landmark);
  EXPECT_EQ(s.leftFootEffector.positionWeight, 1.0f);
  EXPECT_EQ(s.rightLegChain.bendConstraint.weight, 1.0f);
  EXPECT_EQ(Marker(BodyLandmark::LeftHip)->GetBodyLandmark(), BodyLandmark::LeftHip);
  EXPECT_EQ(Marker(BodyLandmark::LeftHip)->initPos, templateOffset);
}

TEST_F(Markers, UpdatePosPlacesOnTheTemplateOffsetAndSwitchesTheWeight) {
  MakeMarkers();
  PoseSetter* knee = Marker(BodyLandmark::LeftKnee);
  // Passing false still moves the marker; it only hides it and takes its pull off the solver.
  knee->UpdatePos({1, 2, 3}, false);
  EXPECT_EQ(knee->transform()->position(), Vector3(1, 2, 3) + templateOffset);
  EXPECT_EQ(ik->solver.leftLegChain.bendConstraint.weight, 0.0f);
  EXPECT_FALSE(knee->meshRenderer->enabled());
  knee->UpdatePos({1, 2, 4}, true);
  EXPECT_EQ(ik->solver.leftLegChain.bendConstraint.weight, 1.0f);
  EXPECT_TRUE(knee->meshRenderer->enabled());

  // Unbound: moves and shows or hides, no weight changes.
  const float before = ik->solver.leftHandEffector.positionWeight;
  Marker(BodyLandmark::LeftEye)->UpdatePos({0, 1, 0}, false);
  EXPECT_EQ(ik->solver.leftHandEffector.positionWeight, before);
  EXPECT_FALSE(Marker(BodyLandmark::LeftEye)->meshRenderer->enabled());

  // A disabled positioner disables its markers; a disabled marker that is still moved drops its weight.
  positioner->setEnabled(false);
  EXPECT_FALSE(Marker(BodyLandmark::RightWrist)->enabled());
  // Visibility is passed as true here, so the zero weight can only come from the marker being
  // disabled.
  Marker(BodyLandmark::RightWrist)->UpdatePos({0, 0, 1}, true);
  EXPECT_EQ(ik->solver.rightHandEffector.positionWeight, 0.0f);
  positioner->setEnabled(true);
  EXPECT_TRUE(Marker(BodyLandmark::RightWrist)->enabled());
}

TEST_F(Markers, ADestroyedSolverOrMarkerIsSurvived) {
  MakeMarkers();
  PoseSetter* wrist = Marker(BodyLandmark::LeftWrist);
  // The immediate form is needed because UpdatePos follows with no loop step in between.
  Object::DestroyImmediate(ik);
  wrist->UpdatePos({0, 1, 2}, true);  // the solver went with its component: only the marker moves
  EXPECT_EQ(wrist->transform()->position(), Vector3(0, 1, 2) + templateOffset);
  // The nose keeps its slot in poseSetters after its object is gone, so switching the positioner
  // off and on has to step over a dead entry, and the list stays at 33.
  Object::DestroyImmediate(Marker(BodyLandmark::Nose)->gameObject());
  positioner->setEnabled(false);
  positioner->setEnabled(true);
  EXPECT_EQ(positioner->poseSetters.size(), 33u);
}

}  // namespace
