// Plain glTF models (no VRM extension), as codes name them: imported by the same parse and scene building as a
// VRM, without the VRM components.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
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

// Only starts the work: the caller has to step frames until the task ends. The empty braces stand
// for default importer settings, and the file name goes along as the model's label.
Task<ParsedAndLoaded> StartLoad(const std::string& file, VrmRequirement requirement) {
  auto bytes = std::make_shared<const std::vector<uint8_t>>(vrmtest::ReadFile(vrmtest::TestModel(file)));
  return VRMImporterContext::ParseAndLoadAsync(bytes, file, {}, requirement);
}

TEST_F(ImportFixture, PlainGlbImportsItsNodesMeshesMaterialsAndTexturesWithoutVrmParts) {
  const int before = Scene::active().rootCount();
  // Optional is needed here, because the same file is refused under Required, as the next test
  // shows.
  auto task = StartLoad("prop.glb", VrmRequirement::Optional);
  ASSERT_TRUE(vrmtest::RunUntilDone(task));
  ParsedAndLoaded loaded = task.GetResult();
  ASSERT_TRUE(loaded.context && loaded.instance);
  EXPECT_FALSE(loaded.context->data().hasVrm());
  // A thumbnail is asked for and still comes back null, as a file without the extension has no VRM
  // metadata to name one.
  EXPECT_EQ(loaded.context->ReadMeta(true).thumbnail, nullptr);
  GameObject* root = loaded.instance->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name(), "prop");

  // The node tree as the file has it, in engine space (Y up stays up).
  Transform* pole = root->transform()->Find("Prop/Pole");
  Transform* tip = root->transform()->Find("Prop/Pole/PoleTip");
  Transform* crate = root->transform()->Find("Prop/Crate");
  Transform* pennant = root->transform()->Find("Prop/Pennant");
  ASSERT_TRUE(pole && tip && crate && pennant);
  EXPECT_NEAR(pole->position().y, 0.08f, 1e-5f);
  // The tip is a child of the pole, so its height of 0.14 already includes the pole's 0.08.
  EXPECT_NEAR(tip->position().y, 0.14f, 1e-5f);

  // No humanoid, no expressions, no look-at, no animator: a prop is no avatar.
  EXPECT_EQ(root->GetComponentInChildren<VRMMeta>(true), nullptr);
  // These searches cover the children and inactive objects as well, so a component that ended up
  // on a node below the root would be found too.
  EXPECT_EQ(root->GetComponentInChildren<VRMHumanoid>(true), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Animator>(true), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<VRMBlendShapeProxy>(true), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<VRMLookAtHead>(true), nullptr);

  // The crate: a plain mesh with the lit material; the pennant: skinned over the pole with its morph target.
  ASSERT_NE(crate->gameObject()->GetComponent<MeshFilter>(), nullptr);
  auto* crateRenderer = crate->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(crateRenderer, nullptr);
  // The size checks are fatal wherever an element is read by index right after them.
  ASSERT_EQ(crateRenderer->sharedMaterials().size(), 1u);
  EXPECT_EQ(crateRenderer->sharedMaterials()[0]->name, "CrateWood");
  EXPECT_EQ(crateRenderer->sharedMaterials()[0]->shader()->name(), "VRM/MToon");
  auto* skinned = pennant->gameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(skinned, nullptr);
  ASSERT_EQ(skinned->bones().size(), 2u);
  // The order matters and not just the set: vertex weights refer to bones by index, so swapped
  // bones would bend the cloth the wrong way.
  EXPECT_EQ(skinned->bones()[0].get(), pole);
  EXPECT_EQ(skinned->bones()[1].get(), tip);
  EXPECT_EQ(skinned->rootBone(), pole);
  EXPECT_EQ(skinned->sharedMesh()->bindposes().size(), 2u);
  ASSERT_EQ(skinned->sharedMesh()->blendShapeCount(), 1);
  EXPECT_EQ(skinned->sharedMesh()->GetBlendShapeName(0), "Wave");
  ASSERT_EQ(skinned->sharedMaterials().size(), 1u);
  EXPECT_EQ(skinned->sharedMaterials()[0]->name, "PennantCloth");
  // The two materials take different paths: the crate's gets the MToon shader although the file is
  // no VRM, while this one gets an unlit shader.
  EXPECT_EQ(skinned->sharedMaterials()[0]->shader()->name(), "Unlit/Texture");

  // Exact totals show that nothing was imported twice and nothing extra was added. The order of
  // the textures is fixed too, as the checks below pick them by index.
  EXPECT_EQ(loaded.instance->Meshes().size(), 2u);
  ASSERT_EQ(loaded.instance->Materials().size(), 2u);
  ASSERT_EQ(loaded.instance->Textures().size(), 2u);
  EXPECT_EQ(loaded.instance->Textures()[0]->name, "wood");
  EXPECT_EQ(loaded.instance->Textures()[1]->name, "stripes");
  for (const auto& t : loaded.instance->Textures()) {
    EXPECT_NE(t->NativeTexture(), 0u) << t->name;
    EXPECT_EQ(t->filterMode(), FilterMode::Point) << t->name << ": the sampler's nearest magnification";
  }
  // Compares the objects themselves: the material must refer to the very texture that the instance
  // lists, not to a second copy.
  EXPECT_EQ(crateRenderer->sharedMaterials()[0]->mainTexture(), loaded.instance->Textures()[0]);
  EXPECT_EQ(skinned->sharedMaterials()[0]->mainTexture(), loaded.instance->Textures()[1]);

  // Hidden until shown, as every import; disposing leaves nothing.
  EXPECT_FALSE(crateRenderer->enabled());
  EXPECT_FALSE(skinned->enabled());
  loaded.instance->ShowMeshes();
  EXPECT_TRUE(crateRenderer->enabled());
  EXPECT_TRUE(skinned->enabled());
  // Watches the assets without owning them, so the list cannot keep them alive.
  std::vector<std::weak_ptr<void>> assets;
  for (const auto& m : loaded.instance->Meshes()) assets.push_back(m);
  for (const auto& t : loaded.instance->Textures()) assets.push_back(t);
  for (const auto& m : loaded.instance->Materials()) assets.push_back(m);
  // loaded still holds the instance and the context at this point, so the assets must expire
  // through the Dispose calls and not through destructors. The component pointers taken above must
  // not be used from here on.
  loaded.instance->Dispose();
  loaded.context->Dispose();
  EXPECT_EQ(Scene::active().rootCount(), before);
  for (const auto& a : assets) EXPECT_TRUE(a.expired());
}

// Only VrmRequirement::Optional takes a file without the extension; a file with it is read as a VRM either way,
// its extension checked as before.
TEST_F(ImportFixture, TheVrmRequirementDecidesOnlyForFilesWithoutTheExtension) {
  struct Case {
    const char* file;
    VrmRequirement requirement;
    const char* fault;  // null: imports as a VRM
  };
  // The terms file is listed under both requirements, so any difference between them would show.
  // The last row proves that Optional does not get a file past the checks on an extension it does
  // have.
  const Case cases[] = {
      {"prop.glb", VrmRequirement::Required, "not a VRM 0.x model"},
      {"terms-Everyone-Allow-Allow-Allow.vrm", VrmRequirement::Optional, nullptr},
      {"terms-Everyone-Allow-Allow-Allow.vrm", VrmRequirement::Required, nullptr},
      {"broken-no-humanoid.vrm", VrmRequirement::Optional, "humanoid"},
  };
  // One baseline serves all the cases, so each has to bring the count back to it: the failing ones
  // by themselves, the successful ones through Dispose.
  const int before = Scene::active().rootCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto task = StartLoad(c.file, c.requirement);
    ASSERT_TRUE(vrmtest::RunUntilDone(task));
    if (c.fault) {
      EXPECT_EQ(task.Status(), TaskStatus::Faulted);
      vrmtest::ExpectFormatError([&] { task.GetResult(); }, c.fault);
      EXPECT_EQ(Scene::active().rootCount(), before);
      continue;
    }
    ParsedAndLoaded loaded = task.GetResult();
    // Holds under Optional too: leave to go without the extension must not cause one that is
    // present to be ignored.
    EXPECT_TRUE(loaded.context->data().hasVrm());
    EXPECT_EQ(loaded.context->data().vrm().meta.title, "Terms Everyone Allow Allow Allow");
    GameObject* root = loaded.instance->Root();
    EXPECT_NE(root->GetComponent<VRMHumanoid>(), nullptr);
    EXPECT_NE(root->GetComponent<VRMBlendShapeProxy>(), nullptr);
    ASSERT_NE(root->GetComponent<Animator>(), nullptr);
    EXPECT_TRUE(root->GetComponent<Animator>()->isHuman());
    // Without this the next failing case would find an extra root and be blamed for it.
    loaded.instance->Dispose();
  }
  EXPECT_EQ(Scene::active().rootCount(), before);
}

// A plain GLB gets the same refusals as a VRM: nothing outside the file is read, no range is trusted.
TEST_F(ImportFixture, BrokenPlainGlbIsRefusedNamingTheProblem) {
  struct Case {
    const char* file;
    const char* fragment;
  };
  // The first fragment includes the image's index and its URI, which someone needs to find the bad
  // reference in the file. The second shows that it was the range check that refused the file.
  const Case cases[] = {
      {"prop-external-image.glb", "image 0: external URI refused: \"textures/wood.png\""},
      {"prop-accessor-range.glb", "exceeds buffer view"},
  };
  const int before = Scene::active().rootCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto task = StartLoad(c.file, VrmRequirement::Optional);
    ASSERT_TRUE(vrmtest::RunUntilDone(task));
    EXPECT_EQ(task.Status(), TaskStatus::Faulted);
    vrmtest::ExpectFormatError([&] { task.GetResult(); }, c.fragment);
    EXPECT_EQ(Scene::active().rootCount(), before);
  }
}

}  // namespace
