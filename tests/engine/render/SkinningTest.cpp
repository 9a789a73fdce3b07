/*
 * Renders small red quads through SkinnedMeshRenderer and checks by pixel colour that bones and
 * blend shapes put the vertices where the arithmetic says. The picture tests set up the mesh and
 * weights, render, project an expected world point through the same camera and sample the image
 * there. Black at the former position shows that the quad moved and was not merely drawn again.
 * The last test reads the renderer's work counters instead of pixels.
 */
#include <gtest/gtest.h>

#include "RenderTestUtil.h"
#include "engine/core/Debug.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine::test {
namespace {

const Color32 kBlack{0, 0, 0, 255};
const Color32 kRed{255, 0, 0, 255};

using Skinning = RenderFixture;

struct Rig {
  GameObject* root;
  Transform* bone0;
  Transform* bone1;
  SkinnedMeshRenderer* renderer;
  std::shared_ptr<Mesh> mesh;
};

// A small quad bound wholly to bone 1, which sits one unit to the right of the quad's centre.
Rig MakeRig(int weightBone) {
  Rig r;
  r.root = GameObject::Create("avatar");
  r.root->transform()->setPosition({0, 0, 5});
  r.bone0 = GameObject::Create("bone0", r.root->transform())->transform();
  r.bone1 = GameObject::Create("bone1", r.root->transform())->transform();
  r.bone1->setLocalPosition({1, 0, 0});
  r.mesh = Quad(0.3f, 0.3f);
  BoneWeight w;
  // The index refers to the list given to setBones and is not checked here, so a test can pass 2
  // to point past the two bones.
  w.boneIndex0 = weightBone;
  w.weight0 = 1;
  r.mesh->SetBoneWeights({w, w, w, w});
  // Bind pose: mesh space to bone space at bind time.
  const Matrix4x4& meshToWorld = r.root->transform()->localToWorldMatrix();
  // Both bones must already be in place, because their matrices are read now. While a bone stays
  // unmoved, its world matrix times its bind pose gives back `meshToWorld`, so the quad is drawn
  // at the root. Bone 1 sees the mesh origin at (-1, 0, 0).
  r.mesh->SetBindposes({r.bone0->worldToLocalMatrix() * meshToWorld, r.bone1->worldToLocalMatrix() * meshToWorld});
  r.renderer = r.root->AddComponent<SkinnedMeshRenderer>();
  r.renderer->setSharedMesh(r.mesh);
  // The order must match the bind poses, since one index selects from both lists.
  r.renderer->setBones({r.bone0, r.bone1});
  r.renderer->setRootBone(r.bone0);
  r.renderer->setSharedMaterial(Unlit(Color::red));
  return r;
}

TEST_F(Skinning, BoneRotationMovesVerticesWhereTheBindPoseSays) {
  Rig rig = MakeRig(1);
  Vector3 before = camera->WorldToScreenPoint({0, 0, 5});
  auto img = RenderAndRead();
  ExpectColor(At(*img, before.x, before.y), kRed, 1, "bind pose");

  // A quarter turn about Z around bone 1 swings the quad's centre from (0,0) to (1,±1).
  rig.bone1->setLocalRotation(Quaternion::AngleAxis(90, {0, 0, 1}));
  // The origin is (-1, 0, 0) in bone space; the quarter turn makes it (0, ±1, 0), and the bone's
  // position moves it to (1, ±1, 5). Taking the point from the matrices keeps the test independent
  // of the sign of the rotation.
  Vector3 expected = rig.bone1->localToWorldMatrix().MultiplyPoint3x4(rig.mesh->bindposes()[1].MultiplyPoint3x4({}));
  EXPECT_NEAR(expected.x, 1, 1e-4f);
  EXPECT_NEAR(std::abs(expected.y), 1, 1e-4f);
  img = RenderAndRead();
  Vector3 after = camera->WorldToScreenPoint(expected);
  ExpectColor(At(*img, after.x, after.y), kRed, 1, "after the turn");
  ExpectColor(At(*img, before.x, before.y), kBlack, 1, "old place is empty");
}

TEST_F(Skinning, BoneIndexPastTheBoneCountIsReportedAndNotDrawn) {
  LogCapture log;
  // The rig's return value is not needed; the object stays in the scene and is rendered below.
  MakeRig(2);                                                   // two bones only
  AddMesh(Quad(0.3f, 0.3f), Unlit(Color::red), {-1.5f, 0, 5});  // still drawn
  auto img = RenderAndRead();
  img = RenderAndRead();
  EXPECT_EQ(log.Count(LogLevel::Error, "past the bone count"), 1u);  // once, not every frame
  Vector3 skinned = camera->WorldToScreenPoint({0, 0, 5});
  Vector3 other = camera->WorldToScreenPoint({-1.5f, 0, 5});
  ExpectColor(At(*img, skinned.x, skinned.y), kBlack, 1, "invalid skinned mesh");
  ExpectColor(At(*img, other.x, other.y), kRed, 1, "valid neighbour");
}

struct ShapeCase {
  const char* name;
  std::vector<std::pair<float, float>> frames;  // frame weight → x delta
  float weight;
  float expectedShift;
};

// RenderFixture already brings in the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class BlendShapes : public RenderFixture, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(BlendShapes, WeightMovesVerticesByTheFrameDeltas) {
  const ShapeCase& c = GetParam();
  GameObject* g = GameObject::Create("face");
  g->transform()->setPosition({-1.5f, 0, 5});
  auto mesh = Quad(0.2f, 0.2f);
  // Added first so that "move" gets index 1, which the weight check below relies on. Its large
  // upward delta would carry the quad off the probe if the weight reached the wrong shape.
  mesh->AddBlendShapeFrame("other", 100, std::vector<Vector3>(4, {0, 5, 0}));  // never weighted
  for (auto [fw, dx] : c.frames) ASSERT_TRUE(mesh->AddBlendShapeFrame("move", fw, std::vector<Vector3>(4, {dx, 0, 0})));
  auto* r = g->AddComponent<SkinnedMeshRenderer>();
  r->setSharedMesh(mesh);
  r->setSharedMaterial(Unlit(Color::red));
  r->updateWhenOffscreen = true;
  r->SetBlendShapeWeight(mesh->GetBlendShapeIndex("move"), c.weight);
  EXPECT_EQ(r->GetBlendShapeWeight(1), c.weight);
  auto img = RenderAndRead();
  Vector3 moved = camera->WorldToScreenPoint({-1.5f + c.expectedShift, 0, 5});
  ExpectColor(At(*img, moved.x, moved.y), kRed, 1, c.name);
  // The rest position is checked only when the quad, 0.2 to each side, has moved clear of it. With
  // zero weight it must still be red there.
  if (c.expectedShift > 0.5f) {
    Vector3 home = camera->WorldToScreenPoint({-1.5f, 0, 5});
    ExpectColor(At(*img, home.x, home.y), kBlack, 1, "left its rest place");
  }
}

// Below the first frame the delta scales from zero: 50 of 100 with delta 2 shifts by 1. Between
// frames it is interpolated: 75 lies halfway from 50 to 100, so the shift is halfway from 1 to 3,
// which is 2.
INSTANTIATE_TEST_SUITE_P(Frames, BlendShapes,
                         ::testing::Values(ShapeCase{"half of one frame", {{100, 2}}, 50, 1},
                                           ShapeCase{"full weight", {{100, 2}}, 100, 2},
                                           ShapeCase{"zero weight", {{100, 2}}, 0, 0},
                                           ShapeCase{"between two frames", {{50, 1}, {100, 3}}, 75, 2}));

TEST_F(Skinning, ChangingOneWeightTouchesOnlyThatShape) {
  auto mesh = Quad(0.2f, 0.2f);
  for (int i = 0; i < 10; ++i) mesh->AddBlendShapeFrame("s" + std::to_string(i), 100, std::vector<Vector3>(4));
  GameObject* g = GameObject::Create("face");
  g->transform()->setPosition({0, 0, 5});
  auto* r = g->AddComponent<SkinnedMeshRenderer>();
  r->setSharedMesh(mesh);
  r->setSharedMaterial(Unlit(Color::red));
  for (int i = 0; i < 10; ++i) r->SetBlendShapeWeight(i, 10);
  // This render uses up the ten initial weight changes, so the count below covers only what is set
  // afterwards.
  camera->Render();
  r->SetBlendShapeWeight(3, 20);
  r->SetBlendShapeWeight(3, 30);  // twice in a frame: one piece of work
  r->PrepareFrame(uint64_t{1} << 40);
  EXPECT_EQ(r->lastShapeWork(), 1);
  EXPECT_EQ(r->activeShapeCount(), 10);
  // A new frame number with no weight changed in between must cost no shape work, even though ten
  // shapes are active.
  r->PrepareFrame((uint64_t{1} << 40) + 1);
  EXPECT_EQ(r->lastShapeWork(), 0);
}

}  // namespace
}  // namespace engine::test
