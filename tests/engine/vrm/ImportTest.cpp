/*
 * Imports a sample model into the live scene and checks both what a user of the instance sees
 * (objects, bones, expressions, gaze) and what must be gone after Dispose or a failed load. Loads
 * run as tasks: a test starts one, waits with RunUntilDone, and only then calls GetResult, which
 * hands over the instance or throws the fault. Tests on the derived fixture share the instance,
 * root and proxy its SetUp fills; the others make their own imports. Describe turns an instance
 * into lines of text, so that different import routes can be compared for equality.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/vrm/VRMBlendShapeProxy.h"
#include "engine/vrm/VRMHumanoid.h"
#include "engine/vrm/VRMLookAt.h"
#include "tests/engine/vrm/ImportTestSupport.h"
#include "tests/engine/vrm/VrmTestSupport.h"

namespace {

using namespace engine;
using namespace engine::vrm;
using vrmtest::ImportFixture;

// GoogleTest builds a new fixture object for each test, so weights or gaze changed by one test
// come from a fresh import in the next.
class TessalineImport : public ImportFixture {
 protected:
  // A fatal assertion in SetUp keeps the test body from running, which is why the tests use root
  // and proxy without checking them again.
  void SetUp() override {
    ImportFixture::SetUp();
    instance = vrmtest::ImportFile(vrmtest::Asset("Tessaline.vrm"));
    ASSERT_TRUE(instance && instance->Root());
    root = instance->Root();
    proxy = root->GetComponent<VRMBlendShapeProxy>();
    ASSERT_NE(proxy, nullptr);
  }
  // The renderer and shape index a preset's first bind drives.
  std::pair<SkinnedMeshRenderer*, int> BindOf(BlendShapePreset p) {
    const BlendShapeClip* clip = proxy->BlendShapeAvatar->GetClip(BlendShapeKey::CreateFromPreset(p));
    EXPECT_TRUE(clip && !clip->Values.empty());
    return {clip->Values[0].renderer.get(), clip->Values[0].Index};
  }
  // Owning handle of the import; root and proxy below are plain pointers to its objects and must
  // not be used once it is disposed.
  std::shared_ptr<RuntimeGltfInstance> instance;
  GameObject* root = nullptr;
  VRMBlendShapeProxy* proxy = nullptr;
};

TEST_F(TessalineImport, BuildsTheSkinnedHumanoidWithItsExpressions) {
  EXPECT_EQ(root->name(), "Tessaline");
  auto renderers = root->GetComponentsInChildren<SkinnedMeshRenderer>(true);
  ASSERT_FALSE(renderers.empty());
  int shapes = 0;
  for (auto* r : renderers) {
    EXPECT_FALSE(r->enabled()) << "renderers wait for ShowMeshes";
    ASSERT_TRUE(r->sharedMesh());
    // Sub-mesh i is drawn with material i, so the two counts must agree.
    EXPECT_EQ(r->sharedMesh()->subMeshCount(), static_cast<int>(r->sharedMaterials().size()));
    // A mesh without weights has no skeleton to check. With weights, bones and bind poses pair up
    // by index, so their counts must match, and each bone has to hang under this model's root.
    if (!r->sharedMesh()->boneWeights().empty()) {
      EXPECT_EQ(r->bones().size(), r->sharedMesh()->bindposes().size());
      for (const auto& b : r->bones()) EXPECT_TRUE(b && b->IsChildOf(root->transform()));
    }
    // Summed over all renderers, since a single mesh may well have no shapes.
    shapes += r->sharedMesh()->blendShapeCount();
    for (const auto& m : r->sharedMaterials()) EXPECT_EQ(m->shader()->name(), "VRM/MToon") << m->name;
  }
  EXPECT_GT(shapes, 0);
  EXPECT_FALSE(instance->Textures().empty());
  bool textured = false;
  // One textured material is enough; materials without a picture are allowed.
  for (const auto& m : instance->Materials()) textured |= m->mainTexture() != nullptr;
  EXPECT_TRUE(textured);

  // Every humanoid bone of the file maps to the node of that name, both on the humanoid and on the animator.
  auto data = VrmData::ParseFile(vrmtest::Asset("Tessaline.vrm"));
  auto* humanoid = root->GetComponent<VRMHumanoid>();
  auto* animator = root->GetComponent<Animator>();
  ASSERT_TRUE(humanoid && animator);
  EXPECT_TRUE(animator->isHuman());
  for (int b = 0; b < kHumanBoneCount; ++b) {
    const auto bone = static_cast<HumanBodyBones>(b);
    const int node = data->vrm().humanoid.NodeOf(bone);
    Transform* t = humanoid->GetBoneTransform(bone);
    if (node < 0) {
      EXPECT_EQ(t, nullptr);
      continue;
    }
    ASSERT_NE(t, nullptr) << VrmHumanBoneName(bone);
    // This data comes from a separate parse, so the node can be matched to the scene object only
    // by name.
    EXPECT_EQ(t->gameObject()->name(), data->document().model().nodes[static_cast<size_t>(node)].name);
    EXPECT_EQ(animator->GetBoneTransform(bone), t) << VrmHumanBoneName(bone);
  }
  // Faces +Z with its left at -X, standing on the floor.
  Transform* head = humanoid->GetBoneTransform(HumanBodyBones::Head);
  // The eyes sit in front of the head bone, so a larger z shows that the face looks along +Z. The
  // height check below fails for a model centred on the origin instead of standing on it.
  EXPECT_GT(humanoid->GetBoneTransform(HumanBodyBones::LeftEye)->position().z, head->position().z);
  EXPECT_LT(humanoid->GetBoneTransform(HumanBodyBones::LeftHand)->position().x, 0.0f);
  EXPECT_GT(head->position().y, 1.2f);
}

TEST_F(TessalineImport, ProxySetsTheBoundWeightsImmediatelyOrSummedOnApply) {
  ASSERT_EQ(proxy->BlendShapeAvatar->Clips.size(), 13u);
  auto [blinkR, blinkI] = BindOf(BlendShapePreset::Blink);
  auto [joyR, joyI] = BindOf(BlendShapePreset::Joy);

  // The proxy counts from 0 to 1 and the renderer from 0 to 100, so 0.25 must arrive as 25 with no
  // call to Apply, and Joy must stay untouched.
  proxy->ImmediatelySetValue(BlendShapeKey::CreateFromPreset(BlendShapePreset::Blink), 0.25f);
  EXPECT_FLOAT_EQ(proxy->GetValue(BlendShapeKey::CreateFromPreset(BlendShapePreset::Blink)), 0.25f);
  EXPECT_FLOAT_EQ(blinkR->GetBlendShapeWeight(blinkI), 25.0f);
  EXPECT_FLOAT_EQ(joyR->GetBlendShapeWeight(joyI), 0.0f);
  // A custom key by a preset clip's name is another key.
  EXPECT_FLOAT_EQ(proxy->GetValue(BlendShapeKey::CreateUnknown("Blink")), 0.0f);

  proxy->AccumulateValue(BlendShapePreset::Joy, 0.5f);
  EXPECT_FLOAT_EQ(joyR->GetBlendShapeWeight(joyI), 0.0f) << "accumulated values wait for Apply";
  proxy->AccumulateValue(BlendShapePreset::Blink, 1.0f);
  // One Apply writes both pending values. Blink still held 0.25 from the immediate call above, yet
  // it must end at 100, not 125.
  proxy->Apply();
  EXPECT_FLOAT_EQ(joyR->GetBlendShapeWeight(joyI), 50.0f);
  EXPECT_FLOAT_EQ(blinkR->GetBlendShapeWeight(blinkI), 100.0f);

  // SetValues needs no Apply either: Joy drops from 50 to 0 at once.
  proxy->SetValues({{BlendShapeKey::CreateFromPreset(BlendShapePreset::Joy), 0.0f}});
  EXPECT_FLOAT_EQ(joyR->GetBlendShapeWeight(joyI), 0.0f);
  EXPECT_FLOAT_EQ(proxy->GetValue(BlendShapeKey::CreateFromPreset(BlendShapePreset::Joy)), 0.0f);
}

TEST_F(TessalineImport, EyeLookAtTurnsBothEyesTowardThePoint) {
  auto* look = root->GetComponent<VRMLookAtHead>();
  auto* humanoid = root->GetComponent<VRMHumanoid>();
  ASSERT_TRUE(look && root->GetComponent<VRMLookAtBoneApplyer>());
  // With automatic updates off, the eyes move only on the explicit LookWorldPosition calls, so
  // each check sees the result of exactly one target.
  look->UpdateType = UpdateType::None;
  Transform* eyes[2] = {humanoid->GetBoneTransform(HumanBodyBones::LeftEye),
                        humanoid->GetBoneTransform(HumanBodyBones::RightEye)};
  const Vector3 head = humanoid->GetBoneTransform(HumanBodyBones::Head)->position();
  struct Case {
    const char* name;
    Vector3 offset;
    float sx, sy;
  };
  // sx and sy give the expected sign on each axis, and 0 leaves that axis unchecked. For "left", a
  // forward x of -0.1 times -1 gives 0.1, which passes the 0.05 threshold.
  for (const Case& c : {Case{"right", {1, 0, 1}, 1, 0}, Case{"left", {-1, 0, 1}, -1, 0}, Case{"up", {0, 0.8f, 1}, 0, 1},
                        Case{"down", {0, -0.8f, 1}, 0, -1}}) {
    look->LookWorldPosition(head + c.offset);
    for (Transform* e : eyes) {
      const Vector3 f = e->forward();
      if (c.sx != 0) {
        EXPECT_GT(f.x * c.sx, 0.05f) << c.name;
      }
      if (c.sy != 0) {
        EXPECT_GT(f.y * c.sy, 0.05f) << c.name;
      }
      // Forward has unit length, so z above 0.9 keeps the eye within about 26 degrees of straight
      // ahead, although the left and right targets lie 45 degrees aside.
      EXPECT_GT(f.z, 0.9f) << c.name << ": eyes stay within their range";
    }
  }
  // Straight ahead returns them to rest; with a target and UpdateType None nothing moves until asked.
  look->LookWorldPosition(head + Vector3(0, 0, 2));
  EXPECT_NEAR(eyes[0]->forward().x, 0.0f, 1e-4f);
  auto* target = GameObject::Create("target");
  target->transform()->setPosition(head + Vector3(1, 0, 1));
  look->Target = target->transform();
  // A whole frame passes with the target set off to the side, and the eyes must still be at rest;
  // the call without a point then takes the target's position.
  PlayerLoop::Step();
  EXPECT_NEAR(eyes[0]->forward().x, 0.0f, 1e-4f);
  look->LookWorldPosition();
  EXPECT_GT(eyes[0]->forward().x, 0.05f);
}

TEST_F(ImportFixture, DisposeReleasesEveryObjectAndAsset) {
  const int before = Scene::active().rootCount();
  auto instance = vrmtest::ImportFile(vrmtest::Asset("Tessaline.vrm"));
  // Weak pointers to void can watch meshes, textures and materials in one list without keeping
  // them alive.
  std::vector<std::weak_ptr<void>> assets;
  for (const auto& m : instance->Meshes()) assets.push_back(m);
  for (const auto& t : instance->Textures()) assets.push_back(t);
  for (const auto& m : instance->Materials()) assets.push_back(m);
  ASSERT_GT(assets.size(), 5u);
  // A Ref can be asked after the destruction whether its object still exists, which a plain
  // pointer could not tell.
  Ref<GameObject> root = instance->Root();
  instance->Dispose();
  // The second call checks that disposing twice does no harm.
  instance->Dispose();
  EXPECT_FALSE(root);
  EXPECT_EQ(instance->Root(), nullptr);
  EXPECT_EQ(Scene::active().rootCount(), before);
  // A weak pointer expires only when the last owner lets go, so this also catches a material that
  // outlives the import and holds on to its textures.
  for (const auto& a : assets) EXPECT_TRUE(a.expired());
}

TEST_F(ImportFixture, FailedImportLeavesNothingBehindAndTheContextCanRetry) {
  auto ctx = VRMImporterContext::FromFile(vrmtest::TestModel("broken-image-data.vrm"));
  const int before = Scene::active().rootCount();
  // The second pass uses the same context and must meet the same image fault again, which shows
  // that the first failure did not use the context up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto task = ctx->LoadAsync();
    ASSERT_TRUE(vrmtest::RunUntilDone(task));
    EXPECT_EQ(task.Status(), TaskStatus::Faulted);
    vrmtest::ExpectFormatError([&] { task.GetResult(); }, "image");
    EXPECT_EQ(Scene::active().rootCount(), before);
  }
  ctx->Dispose();
  // After Dispose the call itself does not throw; it returns a task that has already faulted, so
  // there is nothing to run before reading its status.
  auto late = ctx->LoadAsync();
  EXPECT_EQ(late.Status(), TaskStatus::Faulted);
  EXPECT_THROW(late.GetResult(), std::logic_error);
}

// Parse on the worker, then import: the textures arrive with their whole chain uploaded and no CPU copy left.
TEST_F(ImportFixture, BytesParsedOnTheWorkerImportWithTheirMipChains) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(vrmtest::ReadFile(vrmtest::Asset("Tessaline.vrm")));
  auto parse = VrmData::ParseAsync(bytes, "Tessaline.vrm");
  ASSERT_TRUE(vrmtest::RunUntilDone(parse));
  VRMImporterContext ctx(parse.GetResult());
  auto load = ctx.LoadAsync();
  ASSERT_TRUE(vrmtest::RunUntilDone(load));
  auto instance = load.GetResult();
  ASSERT_FALSE(instance->Textures().empty());
  for (const auto& t : instance->Textures()) {
    // A 1x1 picture has no smaller level to make. A 2x1 one is still checked, as its chain has two
    // levels: 2x1 and 1x1.
    if (t->width() < 2 && t->height() < 2) continue;
    EXPECT_GT(t->mipmapCount(), 1) << t->name;
    EXPECT_FALSE(t->isReadable()) << t->name;
    EXPECT_NE(t->NativeTexture(), 0u) << t->name;
  }
  instance->Dispose();

  // Faults come back on the main thread, named as the synchronous parse names them.
  for (const char* name : {"broken-bin-chunk-length.vrm", "missing-file.vrm"}) {
    // Even a missing file is reported through the task, not thrown by the call, and the message
    // must contain the file's name.
    auto bad = VrmData::ParseFileAsync(vrmtest::TestModel(name));
    ASSERT_TRUE(vrmtest::RunUntilDone(bad));
    EXPECT_EQ(bad.Status(), TaskStatus::Faulted) << name;
    vrmtest::ExpectFormatError([&] { bad.GetResult(); }, name);
  }
  // The path exists but is a directory, so this is a different fault from the missing file above.
  vrmtest::ExpectFormatError([&] { VrmData::ParseFile(vrmtest::BuildDir()); }, "not a regular file");
}

// What an import made, for comparing two ways of making it: textures (name, size, mip levels) and meshes (name,
// vertices, sub-meshes, blend shapes, the first vertex).
std::vector<std::string> Describe(const RuntimeGltfInstance& instance) {
  // The lines follow the instance's own order, so two imports compare equal only if they also list
  // their assets in the same order.
  std::vector<std::string> out;
  for (const auto& t : instance.Textures()) {
    out.push_back(fmt::format("texture {} {}x{} {}", t->name, t->width(), t->height(), t->mipmapCount()));
    EXPECT_NE(t->NativeTexture(), 0u) << t->name;
  }
  for (const auto& m : instance.Meshes()) {
    // An empty mesh is described with a default vector, since it has no first vertex to read.
    const Vector3 v = m->vertices().empty() ? Vector3() : m->vertices()[0];
    out.push_back(fmt::format("mesh {} {} {} {} ({} {} {})", m->name, m->vertexCount(), m->subMeshCount(),
                              m->blendShapeCount(), v.x, v.y, v.z));
  }
  // The count of transforms exposes nodes that one route drops or creates twice.
  out.push_back(fmt::format("objects {}", instance.Root()->GetComponentsInChildren<Transform>(true).size()));
  return out;
}

// A small model is prepared in one worker step; any model may be spread over a step per mesh and picture, its images
// streaming through a window of decodes (decode, mips, upload, free). Every way gives the same model, and a bad image
// still fails the import with nothing left behind.
TEST_F(ImportFixture, OneStepAndEveryWindowOfDecodesMakeTheSameModel) {
  // All five contexts below share this one parse, so a load or a Dispose must leave the data fit
  // for the next import.
  auto data = VrmData::ParseFile(vrmtest::Asset("Tessaline.vrm"));
  std::vector<std::string> reference;
  struct Way {
    uint64_t oneStepBytes;
    int inFlight;
  };
  const uint64_t oneStep = ImporterSettings{}.oneStepBytes;
  // The first way keeps the default limit and prepares the model in one step. A limit of 0 makes
  // every model too large for that, so the other four spread the work, with windows from the
  // smallest to a wide one.
  for (const Way& way : {Way{oneStep, 4}, Way{0, 0}, Way{0, 1}, Way{0, 2}, Way{0, 64}}) {
    SCOPED_TRACE(fmt::format("one step up to {} bytes, {} in flight", way.oneStepBytes, way.inFlight));
    ImporterSettings settings;
    settings.oneStepBytes = way.oneStepBytes;
    settings.imagesInFlight = way.inFlight;  // 0 counts as 1
    VRMImporterContext ctx(data, settings);
    auto load = ctx.LoadAsync();
    ASSERT_TRUE(vrmtest::RunUntilDone(load));
    auto instance = load.GetResult();
    const auto seen = Describe(*instance);
    // The first way sets the reference, so its own comparison passes trivially; the later ones are
    // the real test.
    if (reference.empty()) reference = seen;
    EXPECT_EQ(seen, reference);
    // With a single picture, the size of the window could make no difference.
    EXPECT_GE(instance->Textures().size(), 2u);
    instance->Dispose();
  }
  // Counted after every good instance is disposed, so anything above this number was left by a
  // failed import.
  const int before = Scene::active().rootCount();
  for (uint64_t bytes : {oneStep, uint64_t{0}}) {
    SCOPED_TRACE(bytes);
    ImporterSettings settings;
    settings.imagesInFlight = 1;
    settings.oneStepBytes = bytes;
    VRMImporterContext broken(VrmData::ParseFile(vrmtest::TestModel("broken-image-data.vrm")), settings);
    auto task = broken.LoadAsync();
    ASSERT_TRUE(vrmtest::RunUntilDone(task));
    vrmtest::ExpectFormatError([&] { task.GetResult(); }, "image");
    EXPECT_EQ(Scene::active().rootCount(), before);
  }
}

// Bytes to scene in one call, the pictures' decodes started beside the parse (in one step or spread): the same model
// as parse-then-load, and faults of the parse or of an early-decoded image arrive on the main thread with nothing
// left in the scene.
TEST_F(ImportFixture, ParseAndLoadMatchesParseThenLoadAndFaultsClean) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(vrmtest::ReadFile(vrmtest::Asset("Tessaline.vrm")));
  auto reference = vrmtest::ImportFile(vrmtest::Asset("Tessaline.vrm"));
  const auto expected = Describe(*reference);
  // The description is plain text and outlives the instance. Disposing here, before the roots are
  // counted, keeps the reference model out of the baseline.
  reference->Dispose();
  const int before = Scene::active().rootCount();
  for (uint64_t oneStepBytes : {ImporterSettings{}.oneStepBytes, uint64_t{0}}) {
    SCOPED_TRACE(oneStepBytes);
    ImporterSettings settings;
    settings.oneStepBytes = oneStepBytes;
    auto both = VRMImporterContext::ParseAndLoadAsync(bytes, "Tessaline.vrm", settings);
    ASSERT_TRUE(vrmtest::RunUntilDone(both));
    auto loaded = both.GetResult();
    // The caller gets the context along with the instance, and through it the parsed data, which
    // it never held itself on this route.
    ASSERT_NE(loaded.context, nullptr);
    EXPECT_EQ(loaded.context->data().vrm().meta.title, "Tessaline");
    EXPECT_EQ(Describe(*loaded.instance), expected);
    EXPECT_EQ(loaded.instance->Root()->name(), "Tessaline");
    loaded.instance->Dispose();

    struct Case {
      const char* file;
      const char* fragment;
    };
    // The two files fail at different stages: the first while a picture is decoded, the second in
    // the parse, when decodes may already have been started beside it.
    for (const Case& c : {Case{"broken-image-data.vrm", "image"}, Case{"broken-bin-chunk-length.vrm", "BIN"}}) {
      SCOPED_TRACE(c.file);
      auto bad = std::make_shared<const std::vector<uint8_t>>(vrmtest::ReadFile(vrmtest::TestModel(c.file)));
      auto task = VRMImporterContext::ParseAndLoadAsync(bad, c.file, settings);
      ASSERT_TRUE(vrmtest::RunUntilDone(task));
      EXPECT_EQ(task.Status(), TaskStatus::Faulted);
      vrmtest::ExpectFormatError([&] { task.GetResult(); }, c.fragment);
      EXPECT_EQ(Scene::active().rootCount(), before);
    }
  }
}

TEST_F(ImportFixture, ThumbnailOnlyWhenAsked) {
  auto ctx = VRMImporterContext::FromFile(vrmtest::Asset("Tessaline.vrm"));
  // Without the request the thumbnail stays null; the same context can still deliver it on a later
  // call.
  EXPECT_EQ(ctx->ReadMeta(false).thumbnail, nullptr);
  auto full = ctx->ReadMeta(true);
  ASSERT_NE(full.thumbnail, nullptr);
  EXPECT_EQ(full.thumbnail->width(), 256);
  EXPECT_EQ(full.meta.title, "Tessaline");
}

}  // namespace
