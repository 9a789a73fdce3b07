#include "engine/core/Debug.h"
#include "src/markers/SetModel.h"
#include "tests/src/markers_models/ModelsFixture.h"

namespace models_test {
namespace {

using ModelLoaderTest = ModelsScene;

TEST_F(ModelLoaderTest, LoaderSwitchesTheTrackerOnOnceItListens) {
  EXPECT_TRUE(trackerEnabledByLoader);
  const std::string id = Announce("https://models.test/model.glb");
  EXPECT_EQ(loader->trackingQRCodes.count(id), 1u);
  EXPECT_EQ(loader->gltfModelLoaders.size(), 1u);
}

TEST_F(ModelLoaderTest, PlainHttpCodeGetsNoModelAndSendsNothing) {
  engine::LogCapture log;
  const std::string id = Announce(base + "/model.glb");
  ASSERT_TRUE(ImportDone(id));
  EXPECT_EQ(ModelOf(id), nullptr);
  EXPECT_EQ(modelRequests.load(), 0);

  auto* image = Recognise(id);
  engine::PlayerLoop::Step();
  EXPECT_EQ(image->transform()->childCount(), 0);
  EXPECT_TRUE(hub->attractiveObjects().empty());
  EXPECT_TRUE(handler->imageModelDic.empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// Bad downloads: nothing is placed, nothing stays behind; a failed request is reported with its error once the
// placement waits for it, an unreadable file (or one that points outside itself) is refused silently.
TEST_F(ModelLoaderTest, BrokenMissingOrOversizeDownloadIsRefusedCleanly) {
  struct Case {
    const char* path;
    bool requestFails;
    const char* logged;
  };
  const Case cases[] = {
      {"/broken.glb", false, nullptr},
      {"/external.glb", false, nullptr},
      {"/missing.glb", true, "404"},
      {"/big.glb", true, nullptr},
  };
  loader->maxModelBytes = 32 << 10;  // above the small models, below big.glb
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    engine::LogCapture log;
    const size_t objectsBefore = engine::FindObjectsOfType<engine::Transform>(true).size();
    const std::string id = Announce(std::string(kHost) + c.path);
    ASSERT_TRUE(ImportDone(id));
    EXPECT_EQ(ModelOf(id), nullptr);

    auto* image = Recognise(id);
    ASSERT_TRUE(nettest::RunUntil([&] { return log.Count(engine::LogLevel::Error) > 0 || !c.requestFails; }));
    engine::PlayerLoop::Step();
    EXPECT_EQ(image->transform()->childCount(), 0);
    EXPECT_TRUE(hub->attractiveObjects().empty());
    EXPECT_TRUE(handler->imageModelDic.empty());
    if (c.requestFails) {
      EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
      if (c.logged) {
        EXPECT_TRUE(log.Contains(c.logged));
      }
    } else {
      EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    }
    // Only the trackable itself was added to the scene.
    EXPECT_EQ(engine::FindObjectsOfType<engine::Transform>(true).size(), objectsBefore + 1);
    Remove(image);
    engine::PlayerLoop::Step();
  }
}

// The experiment on a tracked image's object: the code's model goes under it at half size, whatever its own scale.
TEST_F(ModelLoaderTest, SetModelPutsTheModelUnderTheImageAtHalfSize) {
  modelBytes = ReadTestModel("prop.glb");
  ASSERT_FALSE(modelBytes.empty());
  const std::string id = Announce(std::string(kHost) + "/model.glb");
  ASSERT_TRUE(ImportDone(id));
  auto* image = engine::GameObject::Create("Image")->AddComponent<engine::ARTrackedImage>();
  const engine::Vector2 size{0.1f, 0.1f};
  image->SetImageData(engine::XRReferenceImage(engine::SerializableGuid::NewGuid(), id, size, nullptr, nullptr), size);
  image->transform()->setLocalScale({2, 4, 0.5f});
  image->gameObject()->AddComponent<SetModel>();
  ASSERT_TRUE(nettest::RunUntil([&] { return image->transform()->childCount() == 1; }));
  engine::Transform* model = image->transform()->GetChild(0);
  EXPECT_EQ(model, ModelOf(id)->instance->Root()->transform());
  EXPECT_EQ(model->localScale(), engine::Vector3(0.25f, 0.125f, 1.0f));

  // An image without a name: nothing is asked for.
  auto* unnamed = engine::GameObject::Create("Unnamed")->AddComponent<engine::ARTrackedImage>();
  unnamed->gameObject()->AddComponent<SetModel>();
  engine::PlayerLoop::Step();
  EXPECT_EQ(unnamed->transform()->childCount(), 0);
}

TEST_F(ModelLoaderTest, UnknownIdGivesNoModel) {
  auto task = loader->GetModelTransform("QRCodeImage:unknown");
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_EQ(task.GetResult().get(), nullptr);
  loader->OnQRCodeRemoved("QRCodeImage:unknown");  // nothing to release
}

}  // namespace
}  // namespace models_test
