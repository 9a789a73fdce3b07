/*
 * Checks the component that lets ordinary animation clips drive VRM expressions. On its first
 * frame it finds or builds a skinned mesh on the avatar root with shapes named "clip.preset", and
 * maps them to expression keys. After that it copies the shape weights, divided by 100, to the
 * proxy once per frame. The tests write weights onto the mesh as a clip would, then step the loop
 * or call CopyToProxy, and read the proxy.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Debug.h"
#include "engine/render/Mesh.h"
#include "src/character/face/VRMBlendShapeAnimator.h"
#include "tests/src/character_face/FaceFixture.h"

using namespace quillora;

using namespace face_test;
using engine::GameObject;
using engine::SkinnedMeshRenderer;

namespace {

// customName counts only when the preset is Unknown; for a known preset the preset alone
// identifies the expression.
struct NameCase {
  const char* fullname;
  bool ok;
  BlendShapePreset preset;
  const char* customName;
};

TEST(ExpressionShapeNames, ClipNameAndItsReverse) {
  EXPECT_EQ(VRMBlendShapeAnimator::BlendShapeClip2String(Clip("Joy", BlendShapePreset::Joy)), "Joy.Joy");
  EXPECT_EQ(VRMBlendShapeAnimator::BlendShapeClip2String(Clip("Wink", BlendShapePreset::Unknown)), "Wink.Unknown");
  EXPECT_EQ(VRMBlendShapeAnimator::BlendShapeClip2String(Clip("eye", BlendShapePreset::Blink_L)), "eye.Blink_L");

  // The split is at the last dot, so "my.face.Unknown" gives the name "my.face". The part after it
  // must be a preset's exact spelling: "joy", "Happy" and an empty ending are refused, as is a
  // name with no dot.
  const NameCase cases[] = {
      {"Joy.Joy", true, BlendShapePreset::Joy, ""},
      {"Smile.A", true, BlendShapePreset::A, ""},
      {"Wink.Unknown", true, BlendShapePreset::Unknown, "Wink"},
      {"my.face.Unknown", true, BlendShapePreset::Unknown, "my.face"},
      {"Joy", false, BlendShapePreset::Unknown, ""},
      {"Joy.joy", false, BlendShapePreset::Unknown, ""},
      {"Joy.", false, BlendShapePreset::Unknown, ""},
      {"Joy.Happy", false, BlendShapePreset::Unknown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fullname);
    BlendShapeKey key;
    ASSERT_EQ(VRMBlendShapeAnimator::TryString2BlendShapeKey(c.fullname, key), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(key.preset, c.preset);
    if (c.preset == BlendShapePreset::Unknown) {
      EXPECT_EQ(key.name, c.customName);
    }
  }
}

using ExpressionDriverTest = FaceTest;

TEST_F(ExpressionDriverTest, BuildsOneVertexProxyMeshAndCopiesWeightsAfterAnimation) {
  auto clips = StandardClips();
  clips.push_back(Clip("Wink", BlendShapePreset::Unknown));
  GameObject* root = MakeFace(clips);
  auto* driver = root->AddComponent<VRMBlendShapeAnimator>();
  // The map is an optional that stays unset until the first frame, which tells "not set up yet"
  // from "set up, but nothing found".
  EXPECT_FALSE(driver->vrmShapeAndIndexDic.has_value());
  engine::PlayerLoop::Step();

  ASSERT_TRUE(driver->relatedSkindMesh);
  const auto& mesh = driver->relatedSkindMesh->sharedMesh();
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->vertexCount(), 1);
  // Eleven standard clips plus Wink. Shapes keep the clip order, so Joy is 7 and Wink 11.
  ASSERT_EQ(mesh->blendShapeCount(), 12);
  EXPECT_EQ(mesh->GetBlendShapeName(7), "Joy.Joy");
  EXPECT_EQ(mesh->GetBlendShapeName(11), "Wink.Unknown");
  EXPECT_EQ(mesh->GetBlendShapeFrameCount(7), 1);
  EXPECT_FLOAT_EQ(mesh->GetBlendShapeFrameWeight(7, 0), 100.0f);
  ASSERT_TRUE(driver->vrmShapeAndIndexDic.has_value());
  EXPECT_EQ(driver->vrmShapeAndIndexDic->size(), 12u);

  // Expressions the clips leave alone are written as 0 each frame.
  Set(root, BlendShapePreset::Fun, 0.7f);
  driver->relatedSkindMesh->SetBlendShapeWeight(7, 100.0f);
  driver->relatedSkindMesh->SetBlendShapeWeight(mesh->GetBlendShapeIndex("A.A"), 50.0f);
  driver->relatedSkindMesh->SetBlendShapeWeight(11, 25.0f);
  engine::PlayerLoop::Step();
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Joy), 1.0f);
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::A), 0.5f);
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Fun), 0.0f);
  EXPECT_FLOAT_EQ(root->GetComponent<engine::vrm::VRMBlendShapeProxy>()->GetValue(BlendShapeKey::CreateUnknown("Wink")),
                  0.25f);
}

TEST_F(ExpressionDriverTest, AClipOnTheProxyShapeReachesTheExpression) {
  GameObject* root = MakeFace();
  auto* driver = root->AddComponent<VRMBlendShapeAnimator>();
  engine::PlayerLoop::Step();

  engine::AnimationClip smile("Smile");
  // The empty path means the sampled object itself, so the driver's renderer has to sit on the
  // root. What follows "blendShape." is the full shape name, including its own dot.
  ASSERT_TRUE(smile.SetCurve("", "blendShape.Joy.Joy", engine::AnimationCurve::Linear({0, 1}, {0, 100})));
  smile.SampleAnimation(root, 0.5f);
  // No frame is stepped here, so the copy is made by hand. At 0.5 s the curve gives 50, which
  // becomes 0.5.
  driver->CopyToProxy();
  EXPECT_NEAR(Value(root, BlendShapePreset::Joy), 0.5f, 1e-5f);
  smile.SampleAnimation(root, 1.0f);
  driver->CopyToProxy();
  EXPECT_NEAR(Value(root, BlendShapePreset::Joy), 1.0f, 1e-5f);
}

TEST_F(ExpressionDriverTest, RepeatedKeyKeepsTheFirstClipWithAWarningAndNamesStayUnique) {
  // Three clips share the Joy preset, and the third also repeats the first one's shape name.
  GameObject* root = MakeFace({Clip("Joy", BlendShapePreset::Joy), Clip("Laugh", BlendShapePreset::Joy),
                               Clip("Joy", BlendShapePreset::Joy), Clip("Angry", BlendShapePreset::Angry)});
  engine::LogCapture log;
  auto* driver = root->AddComponent<VRMBlendShapeAnimator>();
  engine::PlayerLoop::Step();

  const auto& mesh = driver->relatedSkindMesh->sharedMesh();
  ASSERT_EQ(mesh->blendShapeCount(), 4);
  EXPECT_EQ(mesh->GetBlendShapeName(0), "Joy.Joy");
  EXPECT_EQ(mesh->GetBlendShapeName(1), "Laugh.Joy");
  EXPECT_NE(mesh->GetBlendShapeName(2), "Joy.Joy");
  // The mesh keeps four shapes, but the map holds only the first Joy (shape 0) and Angry (shape
  // 3). The two clips skipped account for the two warnings.
  ASSERT_EQ(driver->vrmShapeAndIndexDic->size(), 2u);
  EXPECT_EQ((*driver->vrmShapeAndIndexDic)[0].second, 0);
  EXPECT_EQ((*driver->vrmShapeAndIndexDic)[1].second, 3);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "repeats a key"), 2u);

  // The second Joy shape does not drive Joy.
  driver->relatedSkindMesh->SetBlendShapeWeight(1, 100.0f);
  engine::PlayerLoop::Step();
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Joy), 0.0f);
}

TEST_F(ExpressionDriverTest, UsesARendererAlreadyOnTheRootAndDrivesOnlyItsShapes) {
  GameObject* root = MakeFace();
  auto mesh = engine::Mesh::Create("own");
  mesh->SetVertices({engine::Vector3()});
  // "Other" has no preset ending, so it yields no key and stays out of the map.
  mesh->AddBlendShapeFrame("Other", 100.0f, {engine::Vector3()});
  mesh->AddBlendShapeFrame("Sorrow.Sorrow", 100.0f, {engine::Vector3()});
  // The renderer is there before the driver's first frame, so the driver adopts it and adds no
  // second one.
  auto* own = root->AddComponent<SkinnedMeshRenderer>();
  own->setSharedMesh(mesh);
  auto* driver = root->AddComponent<VRMBlendShapeAnimator>();
  engine::PlayerLoop::Step();

  EXPECT_EQ(driver->relatedSkindMesh.get(), own);
  EXPECT_EQ(root->GetComponents<SkinnedMeshRenderer>().size(), 1u);
  ASSERT_EQ(driver->vrmShapeAndIndexDic->size(), 1u);
  Set(root, BlendShapePreset::Angry, 0.4f);
  own->SetBlendShapeWeight(1, 80.0f);
  engine::PlayerLoop::Step();
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Sorrow), 0.8f);
  // Angry has no shape on this mesh and is therefore not written at all, unlike a mapped
  // expression at weight 0, which would be cleared.
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Angry), 0.4f);
}

TEST_F(ExpressionDriverTest, ResetClearsEveryExpressionOnlyAfterSetUp) {
  GameObject* root = MakeFace();
  auto* driver = root->AddComponent<VRMBlendShapeAnimator>();
  Set(root, BlendShapePreset::Joy, 0.6f);
  driver->ResetSkindMesh();  // before set-up: no map, nothing happens
  // The copy has no map to go by either, so the 0.6 stays.
  driver->CopyToProxy();
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Joy), 0.6f);

  engine::PlayerLoop::Step();
  const int joy = driver->relatedSkindMesh->sharedMesh()->GetBlendShapeIndex("Joy.Joy");
  driver->relatedSkindMesh->SetBlendShapeWeight(joy, 100.0f);
  driver->CopyToProxy();
  ASSERT_FLOAT_EQ(Value(root, BlendShapePreset::Joy), 1.0f);
  driver->ResetSkindMesh();
  // The mesh weight has to be cleared along with the proxy, or the next copy would bring Joy back.
  // Both are checked without stepping a frame, so the reset takes effect at once.
  EXPECT_FLOAT_EQ(driver->relatedSkindMesh->GetBlendShapeWeight(joy), 0.0f);
  EXPECT_FLOAT_EQ(Value(root, BlendShapePreset::Joy), 0.0f);
}

TEST_F(ExpressionDriverTest, AModelWithoutProxyGetsAnEmptyMapAndNoCrash) {
  GameObject* root = GameObject::Create("Bare");
  auto* driver = root->AddComponent<VRMBlendShapeAnimator>();
  engine::PlayerLoop::Step(2);
  // Set but empty: the set-up ran and found no clips, and a second frame and a reset cope with
  // that.
  ASSERT_TRUE(driver->vrmShapeAndIndexDic.has_value());
  EXPECT_TRUE(driver->vrmShapeAndIndexDic->empty());
  driver->ResetSkindMesh();
}

}  // namespace
