/*
 * Takes a model from its announced code to its place on the recognised picture, and back out again
 * when the picture goes. A test announces a URL, waits for the import, recognises the picture,
 * then pumps frames until the handler's map fills; removal is followed by one more loop step
 * before the scene is searched for leftovers. The last test reverses this order and loses the
 * picture while the import is still pending. The tests read the same loader, handler and hub from
 * the base scene, and modelBytes holds the model file and has to be chosen before the
 * announcement.
 */
#include "engine/core/Debug.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Renderer.h"
#include "src/character/hub/AttractiveItem.h"
#include "tests/src/markers_models/ModelsFixture.h"

using namespace quillora;

namespace models_test {
namespace {

class PlacedModelTest : public ModelsScene {
 protected:
  void SetUp() override {
    // A fatal assertion leaves only SetUp, but gtest then skips the test body, so no test runs
    // without a context or with empty model bytes.
    ASSERT_TRUE(engine::RenderDevice::EnsureContext()) << "no headless GLES context";
    ModelsScene::SetUp();
    modelBytes = ReadTestModel("terms-Everyone-Allow-Allow-Allow.vrm");
    ASSERT_FALSE(modelBytes.empty()) << "missing generated test model";
  }

  // The argument true also collects renderers on inactive objects, so the count depends on the
  // enabled flag alone. It equals Renderers(root) exactly when the whole model is shown.
  static int ShownRenderers(engine::GameObject* root) {
    int shown = 0;
    for (auto* r : root->GetComponentsInChildren<engine::Renderer>(true)) shown += r->enabled() ? 1 : 0;
    return shown;
  }
  static int Renderers(engine::GameObject* root) {
    return static_cast<int>(root->GetComponentsInChildren<engine::Renderer>(true).size());
  }
};

TEST_F(PlacedModelTest, CodeModelStandsOnThePrintedCodeAndAttractsUntilTheImageGoes) {
  const std::string id = Announce(std::string(kHost) + "/model.glb");
  ASSERT_TRUE(ImportDone(id));
  QRCodeModelPtr model = ModelOf(id);
  ASSERT_NE(model, nullptr);
  engine::GameObject* root = model->instance->Root();
  ASSERT_NE(root, nullptr);
  // Without this guard a model with no renderers would pass the hidden and shown checks below as 0
  // == 0.
  ASSERT_GT(Renderers(root), 0);
  // Imported hidden, waiting at the scene's root.
  EXPECT_EQ(ShownRenderers(root), 0);
  EXPECT_EQ(root->transform()->parent(), nullptr);
  // Read while the root has no parent. The later comparison with TransformPoint of this value
  // proves that parenting kept the local offset and did not keep the old world position.
  const engine::Vector3 localPosition = root->transform()->localPosition();

  auto* image = Recognise(id);
  ASSERT_TRUE(nettest::RunUntil([&] { return !handler->imageModelDic.empty(); }));
  EXPECT_EQ(root->transform()->parent(), image->transform());
  EXPECT_EQ(image->transform()->childCount(), 1);
  const engine::Vector3 world = root->transform()->position();
  const engine::Vector3 expected = image->transform()->TransformPoint(localPosition);
  EXPECT_NEAR(world.x, expected.x, 1e-5f);
  EXPECT_NEAR(world.y, expected.y, 1e-5f);
  EXPECT_NEAR(world.z, expected.z, 1e-5f);
  EXPECT_EQ(ShownRenderers(root), Renderers(root));
  auto attractions = hub->attractiveObjects();
  ASSERT_EQ(attractions.size(), 1u);
  EXPECT_EQ(dynamic_cast<AttractiveItem*>(attractions[0])->gameObject(), root);

  Remove(image);
  engine::PlayerLoop::Step();
  // The test's own pointer keeps the model readable here, after the loader and the handler have
  // dropped their entries.
  EXPECT_TRUE(model->instance->disposed());
  EXPECT_EQ(model->instance->Root(), nullptr);
  EXPECT_TRUE(hub->attractiveObjects().empty());
  EXPECT_TRUE(handler->imageModelDic.empty());
  EXPECT_EQ(loader->trackingQRCodes.count(id), 0u);
  EXPECT_TRUE(loader->gltfModelLoaders.empty());

  // The id was released: seeing the picture again places nothing.
  auto* again = Recognise(id);
  engine::PlayerLoop::Step();
  EXPECT_EQ(again->transform()->childCount(), 0);
  EXPECT_TRUE(hub->attractiveObjects().empty());
}

// A code may name a plain glTF prop (no VRM extension): it is imported with its textures and placed like an avatar.
TEST_F(PlacedModelTest, PlainGlbOnACodeIsPlacedOnThePrintedCode) {
  // Replaces the avatar that SetUp loaded, and must come before Announce.
  modelBytes = ReadTestModel("prop.glb");
  ASSERT_FALSE(modelBytes.empty()) << "missing generated test model";
  // Opened before the announcement so that the error count at the end covers import, placement and
  // removal.
  engine::LogCapture log;
  const std::string id = Announce(std::string(kHost) + "/model.glb");
  ASSERT_TRUE(ImportDone(id));
  QRCodeModelPtr model = ModelOf(id);
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->context->data().hasVrm());
  engine::GameObject* root = model->instance->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Renderers(root), 2);
  EXPECT_EQ(ShownRenderers(root), 0);
  EXPECT_EQ(model->instance->Textures().size(), 2u);

  auto* image = Recognise(id);
  ASSERT_TRUE(nettest::RunUntil([&] { return !handler->imageModelDic.empty(); }));
  EXPECT_EQ(root->transform()->parent(), image->transform());
  EXPECT_EQ(ShownRenderers(root), 2);
  // The crate stands on the code: the prop's origin is the image's origin.
  engine::Transform* crate = root->transform()->Find("Prop/Crate");
  ASSERT_NE(crate, nullptr);
  const engine::Vector3 at = crate->position(), origin = image->transform()->position();
  EXPECT_NEAR(at.x, origin.x, 1e-5f);
  EXPECT_NEAR(at.y, origin.y, 1e-5f);
  EXPECT_NEAR(at.z, origin.z, 1e-5f);
  auto attractions = hub->attractiveObjects();
  ASSERT_EQ(attractions.size(), 1u);
  EXPECT_EQ(dynamic_cast<AttractiveItem*>(attractions[0])->gameObject(), root);

  Remove(image);
  engine::PlayerLoop::Step();
  EXPECT_TRUE(model->instance->disposed());
  EXPECT_TRUE(hub->attractiveObjects().empty());
  // Searches the whole scene, inactive objects included, so a renderer left behind anywhere fails
  // the test.
  EXPECT_TRUE(engine::FindObjectsOfType<engine::Renderer>(true).empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// Models belong to ids, not to URLs: two announcements of the same address give two ids, two
// requests and two separate roots, each of which is placed on its own picture.
TEST_F(PlacedModelTest, TwoCodesNamingOneUrlGetTwoDownloadsAndTwoModels) {
  const std::string first = Announce(std::string(kHost) + "/model.glb");
  const std::string second = Announce(std::string(kHost) + "/model.glb");
  ASSERT_TRUE(ImportDone(first));
  ASSERT_TRUE(ImportDone(second));
  EXPECT_EQ(modelRequests.load(), 2);
  QRCodeModelPtr a = ModelOf(first), b = ModelOf(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->instance->Root(), b->instance->Root());

  Recognise(first);
  Recognise(second);
  ASSERT_TRUE(nettest::RunUntil([&] { return handler->imageModelDic.size() == 2; }));
  EXPECT_EQ(hub->attractiveObjects().size(), 2u);
}

// The picture is recognised and lost again before its model has arrived: the model comes later, and is
// destroyed then, never shown nor registered.
TEST_F(PlacedModelTest, ImageGoneBeforeTheModelArrivesLeavesNothing) {
  engine::LogCapture log;
  const std::string id = Announce(std::string(kHost) + "/model.glb");
  ASSERT_EQ(loader->gltfModelLoaders.size(), 1u);
  // The task is copied while the map still has its entry, since losing the picture releases what
  // the loader holds for the id.
  const engine::SharedTask<QRCodeModelPtr> import = loader->gltfModelLoaders.begin()->second;
  auto* image = Recognise(id);
  Remove(image);
  EXPECT_EQ(loader->trackingQRCodes.count(id), 0u);
  // Serves as an upper bound: other objects may leave the scene during the wait, but one transform
  // more than now would be a remnant of the late model.
  const size_t transformsBefore = engine::FindObjectsOfType<engine::Transform>(true).size();
  ASSERT_TRUE(nettest::RunUntilDone(import));
  engine::PlayerLoop::Step();
  QRCodeModelPtr model = import.GetResult();
  // The import still completes with a model even though nobody wants it any more; only its
  // instance is disposed.
  ASSERT_NE(model, nullptr);
  EXPECT_TRUE(model->instance->disposed());
  EXPECT_TRUE(handler->imageModelDic.empty());
  EXPECT_TRUE(hub->attractiveObjects().empty());
  EXPECT_LE(engine::FindObjectsOfType<engine::Transform>(true).size(), transformsBefore);
  EXPECT_TRUE(engine::FindObjectsOfType<engine::Renderer>(true).empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace models_test
