/*
 * Drives HumanBodyTracker and BoneController in two ways: through a simulated AR session whose
 * person supplies the joints, and through bodies and change events built by hand. The tracker
 * keeps a list pairing body ids with skeletons made from a template; each BoneController maps
 * joint indices to transforms by object name and writes local poses onto them. The tests read the
 * outcome back from the bone transforms, the tracker's list and the captured log. The helper's 91
 * joints match the length of the full joint lists used throughout.
 */
#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/core/Debug.h"
#include "src/bodytracking/MotionTransfer/BoneController.h"
#include "src/bodytracking/MotionTransfer/HumanBodyTracker.h"
#include "tests/src/bodytracking/BodyTrackingFixture.h"

using namespace quillora;

using namespace bodytest;
using namespace engine;

namespace {

// A skeleton object with one transform per platform joint, named after it, and a BoneController on its root.
GameObject* MakeSkeletonTemplate(const char* name = "SkeletonTemplate") {
  GameObject* root = GameObject::Create(name);
  std::vector<Transform*> joints(91);
  for (int i = 0; i < 91; ++i) {
    // A parent must have a lower index than its child: joints[parent] is read here, and slots not
    // yet reached by the loop are still null. A negative parent marks a top joint, which hangs
    // from the root object.
    const int parent = engine::HumanJointParent(i);
    GameObject* j = GameObject::Create(engine::HumanJointName(i),
                                       parent < 0 ? root->transform() : joints[static_cast<size_t>(parent)]);
    joints[static_cast<size_t>(i)] = j->transform();
  }
  // The search for bones starts at joint 0, a child of the object that carries the controller, so
  // the root's own name plays no part in the mapping.
  root->AddComponentWith<BoneController>([&](BoneController& b) { b.skeletonRoot = joints[0]; });
  return root;
}

using ARBody = TrackerTest;

TEST_F(ARBody, SkeletonFollowsTheSimulatedPersonsJoints) {
  StartWorld(PersonWorld(R"("bodyTracking3D": true)"));
  GameObject* tmpl = MakeSkeletonTemplate();
  tmpl->SetActive(false);
  auto* bodies = GameObject::Create("Bodies")->AddComponent<ARHumanBodyManager>();
  auto* tracker = GameObject::Create("HumanBodyTracker")->AddComponentWith<HumanBodyTracker>([&](HumanBodyTracker& t) {
    t.setSkeletonTemplate(tmpl);
    t.setHumanBodyManager(bodies);
  });
  // The checks below need the person detected and its skeleton made within these three frames.
  PlayerLoop::Step(3);
  ASSERT_EQ(tracker->skeletons().size(), 1u);
  BoneController* bc = tracker->GetFirstBoneController();
  ASSERT_TRUE(bc);
  ARHumanBody* body = bodies->trackables().at(0);
  EXPECT_EQ(bc->transform()->parent(), body->transform());
  // Every bone sits where the body's joint is, in the world, and turned as it is.
  const auto& joints = body->joints();
  for (int i : {1, 20, 22, 51, 66, 4}) {
    Transform* bone = bc->boneMapping[static_cast<size_t>(i)].get();
    ASSERT_TRUE(bone) << i;
    EXPECT_EQ(bone->localRotation(), joints[static_cast<size_t>(i)].localPose.rotation);
    // Rotation is compared locally but position in the world, through anchorPose, which is
    // relative to the body. The second check therefore also covers the parent chain: one wrong
    // local pose higher up would shift the bones below it.
    const Vector3 expected = body->transform()->TransformPoint(joints[static_cast<size_t>(i)].anchorPose.position);
    EXPECT_LT(Vector3::Distance(bone->position(), expected), 1e-4f) << engine::HumanJointName(i);
  }
  // The raised left arm: the hand is level with the shoulder.
  EXPECT_NEAR(bc->boneMapping[22]->position().y, bc->boneMapping[20]->position().y, 0.05f);
  EXPECT_EQ(bc->LastPosition(), bc->transform()->position());
  EXPECT_EQ(bc->GetLastXRHumanBodyJoints().size(), 91u);

  // Disabled, the tracker drops its skeletons and hears no more bodies.
  tracker->setEnabled(false);
  // The tracker is the sole listener this test attaches, so a count of zero shows that it
  // unsubscribed.
  PlayerLoop::Step(2);
  EXPECT_FALSE(tracker->GetFirstBoneController());
  EXPECT_EQ(bodies->humanBodiesChanged.count(), 0u);
}

TEST_F(ARBody, MappingWarnsOnStrangersAndTakesTheLaterOfTwins) {
  LogCapture log;
  GameObject* root = GameObject::Create("Skeleton");
  Transform* hips = GameObject::Create("Hips", root->transform())->transform();
  Transform* first = GameObject::Create("Head", hips)->transform();
  Transform* odd = GameObject::Create("Tail", hips)->transform();
  // One level deeper than the first Head, so the visiting order is Hips, Head, Tail, 52, Head, and
  // slot 51 is written twice.
  Transform* second = GameObject::Create("Head", odd)->transform();
  GameObject::Create("52", hips);
  auto* bc = root->AddComponentWith<BoneController>([&](BoneController& b) { b.skeletonRoot = hips; });
  bc->InitializeSkeletonJoints();
  EXPECT_EQ(bc->boneMapping[1].get(), hips);
  EXPECT_EQ(bc->boneMapping[51].get(), second);  // visited after `first`, breadth first
  EXPECT_NE(bc->boneMapping[51].get(), first);
  EXPECT_EQ(bc->boneMapping[52]->name(), "52");  // the enumeration's parse takes numbers too
  EXPECT_EQ(log.Count(LogLevel::Warning, "Tail was not found."), 1u);
  EXPECT_EQ(BoneController::GetJointIndex("RightHandThumbEnd"), 90);
  // Names match case-sensitively, and -1 stands for no joint, so callers must check the result
  // before using it as an index.
  EXPECT_EQ(BoneController::GetJointIndex("head"), -1);
  EXPECT_EQ(BoneController::GetJointIndex("Invalid"), -1);

  // Joints apply as local poses onto the mapped bones only.
  std::vector<XRHumanBodyJoint> joints(91);
  joints[51].localPose = {{0, 0.2f, 0}, Quaternion::AngleAxis(30, Vector3::right)};
  bc->ApplyBodyPose(joints);
  EXPECT_EQ(second->localPosition(), Vector3(0, 0.2f, 0));
  EXPECT_EQ(first->localPosition(), Vector3::zero);
  // Slots 51 and 52 are mapped but the list ends at index 2, so the loop has to be bounded by the
  // list as well as by the mapping.
  bc->ApplyBodyPose(std::vector<XRHumanBodyJoint>(3));  // short: read only as far as it goes
}

TEST_F(ARBody, BodiesAddedUpdatedAndRemovedByHand) {
  GameObject* tmpl = MakeSkeletonTemplate();
  auto* tracker = GameObject::Create("HumanBodyTracker")->AddComponentWith<HumanBodyTracker>([&](HumanBodyTracker& t) {
    t.setSkeletonTemplate(tmpl);
  });
  auto makeBody = [](uint64_t id) {
    auto* b = GameObject::Create("Body")->AddComponent<ARHumanBody>();
    b->SetTrackableState({id, 0}, TrackingState::Tracking);
    return b;
  };
  ARHumanBody* a = makeBody(7);
  // The lower id is added second, so finding `a` at index 0 below shows that skeletons keep the
  // order of arrival, not of id.
  ARHumanBody* b = makeBody(3);
  // A body without joints yet keeps the skeleton's last values.
  ARHumanBodiesChangedEventArgs args;
  args.added = {a, b};
  tracker->OnHumanBodiesChanged(args);
  ASSERT_EQ(tracker->skeletons().size(), 2u);
  EXPECT_EQ(tracker->GetFirstBoneController(), tracker->skeletons()[0].second.get());
  EXPECT_EQ(tracker->skeletons()[0].first, a->trackableId());
  EXPECT_EQ(tracker->GetFirstBoneController()->LastRotation(), Quaternion::identity);

  std::vector<XRHumanBodyJoint> joints(91);
  joints[20].localPose.rotation = Quaternion::AngleAxis(45, Vector3::forward);
  a->SetJoints(joints);
  a->transform()->setPosition({1, 0, 2});
  ARHumanBodiesChangedEventArgs update;
  update.updated = {a};
  tracker->OnHumanBodiesChanged(update);
  BoneController* bc = tracker->GetFirstBoneController();
  EXPECT_EQ(bc->LastPosition(), Vector3(1, 0, 2));
  EXPECT_EQ(bc->boneMapping[20]->localRotation(), joints[20].localPose.rotation);

  LogCapture log;
  ARHumanBody* stranger = makeBody(99);
  ARHumanBodiesChangedEventArgs removal;
  // Id 99 is hexadecimal 63, hence the logged text. The stranger has no skeleton, yet its removal
  // is logged too: two messages, while the list shrinks only from two to one.
  removal.removed = {stranger, a};
  tracker->OnHumanBodiesChanged(removal);
  EXPECT_TRUE(log.Contains("Removing a skeleton [0000000000000063-0000000000000000]."));
  EXPECT_EQ(log.Count(LogLevel::Info, "Removing a skeleton"), 2u);
  ASSERT_EQ(tracker->skeletons().size(), 1u);
  EXPECT_EQ(tracker->skeletons()[0].first, b->trackableId());

  // A skeleton destroyed elsewhere is made again when its body is added again.
  Object::DestroyImmediate(tracker->GetFirstBoneController()->gameObject());
  ARHumanBodiesChangedEventArgs again;
  again.added = {b};
  again.updated = {b};
  tracker->OnHumanBodiesChanged(again);
  ASSERT_TRUE(tracker->GetFirstBoneController());
}

}  // namespace
