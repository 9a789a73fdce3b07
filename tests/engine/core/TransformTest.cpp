/*
 * Checks world poses worked out from local poses through a chain of parents, and the hierarchy
 * operations that change the chain. Setters on a parent must show in descendants whose pose was
 * already read, and world setters must be turned back into local values. Many expected numbers
 * rest on one convention: 90 degrees about up turns forward to right. Vectors are compared within
 * a small tolerance because rotation leaves rounding errors.
 */
#include "CoreFixture.h"

using namespace engine;

namespace {
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(CoreTest, WorldPoseFollowsParentChanges) {
  Transform* a = GameObject::Create("a")->transform();
  Transform* b = GameObject::Create("b", a)->transform();
  Transform* c = GameObject::Create("c", b)->transform();
  a->setLocalPosition(Vector3(1, 0, 0));
  a->setLocalRotation(Quaternion::AngleAxis(90, Vector3::up));
  a->setLocalScale(Vector3(2, 2, 2));
  b->setLocalPosition(Vector3(0, 0, 1));
  c->setLocalPosition(Vector3(0, 1, 0));
  ExpectNear(b->position(), Vector3(3, 0, 0));  // forward 1, scaled by 2, turned to +X
  // Local up 1 is scaled by a to 2 and is not turned by a yaw, so c sits 2 above b.
  ExpectNear(c->position(), Vector3(3, 2, 0));
  ExpectNear(c->forward(), Vector3::right);
  ExpectNear(c->lossyScale(), Vector3(2, 2, 2));
  // A change high up reaches clean descendants.
  a->setPosition(Vector3(0, 10, 0));
  // b's offset from a is (2, 0, 0) and c's from b is (0, 2, 0); added to the new (0, 10, 0) that
  // gives (2, 12, 0).
  ExpectNear(c->position(), Vector3(2, 12, 0));
  c->setPosition(Vector3(5, 5, 5));
  ExpectNear(c->position(), Vector3(5, 5, 5));
  ExpectNear(c->localPosition(), b->InverseTransformPoint(Vector3(5, 5, 5)));

  Vector3 p(0.3f, -2, 7);
  ExpectNear(c->InverseTransformPoint(c->TransformPoint(p)), p);
  // TransformDirection rotates only and keeps length 1; TransformVector also applies the scale of
  // 2.
  ExpectNear(c->TransformDirection(Vector3::forward), Vector3::right);
  ExpectNear(c->TransformVector(Vector3::forward), Vector3(2, 0, 0));
  ExpectNear(c->InverseTransformVector(Vector3(2, 0, 0)), Vector3::forward);
  ExpectNear(c->InverseTransformDirection(Vector3::right), Vector3::forward);
  ExpectNear(c->worldToLocalMatrix().MultiplyPoint3x4(c->localToWorldMatrix().MultiplyPoint3x4(p)), p);
  EXPECT_EQ(c->root(), a);
}

TEST_F(CoreTest, SetParentKeepsOrResetsWorldPose) {
  Transform* p = GameObject::Create("p")->transform();
  p->SetPositionAndRotation(Vector3(5, 0, 0), Quaternion::AngleAxis(90, Vector3::up));
  p->setLocalScale(Vector3(2, 2, 2));
  Transform* kept = GameObject::Create("kept")->transform();
  kept->setPosition(Vector3(1, 1, 1));
  kept->setRotation(Quaternion::Euler(0, 30, 0));
  kept->SetParent(p, true);
  ExpectNear(kept->position(), Vector3(1, 1, 1));
  EXPECT_LT(Quaternion::Angle(kept->rotation(), Quaternion::Euler(0, 30, 0)), 0.01f);
  // To keep a world scale of 1 under a parent scaled by 2, the local scale has to become 0.5;
  // leaving the parent brings it back to 1.
  ExpectNear(kept->lossyScale(), Vector3::one);
  kept->SetParent(nullptr, true);
  ExpectNear(kept->position(), Vector3(1, 1, 1));
  ExpectNear(kept->localScale(), Vector3::one);

  Transform* moved = GameObject::Create("moved")->transform();
  moved->setLocalPosition(Vector3(0, 0, 1));
  moved->SetParent(p, false);
  ExpectNear(moved->localPosition(), Vector3(0, 0, 1));
  // The local offset of 1 is doubled and turned to +X, then added to the parent at 5: 5 + 2 = 7.
  ExpectNear(moved->position(), Vector3(7, 0, 0));
}

TEST_F(CoreTest, HierarchyOrderFindAndCycles) {
  LogCapture log;
  Transform* root = GameObject::Create("root")->transform();
  Transform* a = GameObject::Create("a", root)->transform();
  Transform* b = GameObject::Create("b", root)->transform();
  Transform* hand = GameObject::Create("Hand", GameObject::Create("Arm", a)->transform())->transform();
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  b->SetAsFirstSibling();
  EXPECT_EQ(root->GetChild(0), b);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  EXPECT_EQ(root->GetChild(5), nullptr);
  EXPECT_EQ(root->Find("a/Arm/Hand"), hand);
  EXPECT_EQ(root->Find("Hand"), nullptr);  // only direct children by a bare name
  EXPECT_EQ(root->Find("a/Nope"), nullptr);
  EXPECT_TRUE(hand->IsChildOf(root));
  EXPECT_FALSE(root->IsChildOf(hand));

  root->SetParent(hand);  // would make a cycle
  // The refused call leaves the hierarchy as it was and logs one error.
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "cycle"), 1u);
  root->DetachChildren();
  EXPECT_EQ(root->childCount(), 0);
  // The former children a and b become roots beside root itself; Arm and Hand stay under a.
  EXPECT_EQ(Scene::active().rootCount(), 3);
}

TEST_F(CoreTest, LookAtRotateAndDirections) {
  Transform* t = GameObject::Create()->transform();
  t->setPosition(Vector3(0, 0, 0));
  t->LookAt(Vector3(10, 0, 0));
  ExpectNear(t->forward(), Vector3::right);
  ExpectNear(t->up(), Vector3::up);
  t->LookAt(Vector3(0, 5, 0));  // straight up: still a valid rotation
  ExpectNear(t->forward(), Vector3::up);
  t->setRotation(Quaternion::identity);
  t->Rotate(Vector3(0, 90, 0));
  ExpectNear(t->forward(), Vector3::right);
  t->Rotate(Vector3::right, 90, Space::Self);  // pitch about its own right (world -Z)
  ExpectNear(t->forward(), Vector3::down);
  t->setRotation(Quaternion::identity);
  // With the identity rotation own and world axes agree, so this moves to (0, 0, 2); a quarter
  // turn about the origin then gives (2, 0, 0).
  t->Translate(Vector3(0, 0, 2));
  t->RotateAround(Vector3::zero, Vector3::up, 90);
  ExpectNear(t->position(), Vector3(2, 0, 0));
  t->setForward(Vector3(0, 0, -1));
  ExpectNear(t->forward(), Vector3::back);
  t->setUp(Vector3::right);
  ExpectNear(t->up(), Vector3::right);
}
