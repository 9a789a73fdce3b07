/*
 * Downloads models through the loader's built-in downloader from a simulated world's hosted files,
 * and checks a good delivery and several faulty ones. The fixture writes one real model to a
 * temporary directory, and the world description maps each hosted URL to that file, so a differing
 * outcome comes from the delivery and not from the model. A test announces a code, waits for its
 * import to end, then has its picture recognised and looks for the placed model or the logged
 * error.
 */
#include <filesystem>
#include <fstream>

#include "engine/ar/sim/HostedFiles.h"
#include "engine/core/Debug.h"
#include "tests/src/markers_models/ModelsFixture.h"

namespace models_test {
namespace {

namespace fs = std::filesystem;

// Codes whose model comes from a simulated world's hosted files: the loader's own download (engine/net over TLS
// to the loopback server, trusted for this run), with the faults a real host can show.
class HostedModelTest : public ModelsScene {
 protected:
  void SetUp() override {
    ModelsScene::SetUp();
    // Must follow the base SetUp, which installs a downloader that redirects to its own plain HTTP
    // server and would overwrite this.
    loader->modelDownloader = nullptr;  // the real download path
    // The process id keeps test processes running side by side out of each other's directory.
    dir = fs::temp_directory_path() / ("hosted-models-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::vector<uint8_t> prop = ReadTestModel("prop.glb");
    ASSERT_FALSE(prop.empty()) << "run avatar-gen (the avatar_assets target) first";
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the host starts.
    std::ofstream(dir / "prop.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(prop.data()), static_cast<std::streamsize>(prop.size()));
    const engine::sim::World world = engine::sim::ParseWorld(R"({
      "surfaces": [{"name": "floor", "size": [2, 2], "position": [0, 0, 0]}],
      "hostedFiles": [
        {"url": "https://models.test/prop.glb", "file": "prop.glb", "contentType": "model/gltf-binary"},
        {"url": "https://models.test/cut.glb", "file": "prop.glb", "truncateBytes": 1000},
        {"url": "https://models.test/big.glb", "file": "prop.glb"},
        {"url": "https://models.test/slow.glb", "file": "prop.glb", "delaySeconds": 60}],
      "camera": {"waypoints": [{"time": 0, "position": [0, 1, 0]}]}})",
                                                             dir.string());
    hosted = engine::sim::HostedFiles::StartFor(world);
    propBytes = prop.size();
  }
  // The base class waits for downloads in flight before the host and its directory go. This also
  // runs when SetUp stops early, with hosted still null.
  void TearDown() override {
    ModelsScene::TearDown();
    hosted.reset();
    fs::remove_all(dir);
  }

  fs::path dir;
  std::unique_ptr<engine::sim::HostedFiles> hosted;
  size_t propBytes = 0;
};

TEST_F(HostedModelTest, HostedModelIsShownOnItsCodeAndItsUrlLogged) {
  engine::LogCapture log;
  const std::string url = "https://models.test/prop.glb";
  const std::string id = Announce(url);
  ASSERT_TRUE(ImportDone(id));
  ASSERT_NE(ModelOf(id), nullptr);
  auto* image = Recognise(id);
  ASSERT_TRUE(nettest::RunUntil([&] { return image->transform()->childCount() == 1; }));
  EXPECT_EQ(log.Count(engine::LogLevel::Info, "Model shown on " + id + ": " + url), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// Each fault: one error naming the URL and what went wrong, nothing placed, no model half made, no model kept for
// the id, and nothing left in the scene but the trackable.
TEST_F(HostedModelTest, FaultsOfTheHostGiveAClearMessageAndNoModel) {
  struct Case {
    const char* path;
    const char* reason;
  };
  const Case cases[] = {
      {"/missing.glb", "HTTP 404"},
      {"/cut.glb", "transfer closed"},
      {"/big.glb", "response larger than"},
      {"/slow.glb", "timed out"},
  };
  // One second is far below the 60 second delay of /slow.glb, so that case ends by timeout.
  loader->downloadTimeoutSeconds = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Set anew on each pass: half the file's size puts /big.glb over the cap, while 64 << 20
    // (67108864 bytes) keeps the cap from hiding the other faults.
    loader->maxModelBytes = std::string(c.path) == "/big.glb" ? propBytes / 2 : size_t{64} << 20;
    engine::LogCapture log;
    const size_t objectsBefore = engine::FindObjectsOfType<engine::Transform>(true).size();
    const std::string url = std::string(kHost) + c.path;
    const std::string id = Announce(url);
    ASSERT_TRUE(ImportDone(id));
    EXPECT_EQ(ModelOf(id), nullptr);

    auto* image = Recognise(id);
    // The error is awaited after the recognition, because a failed download is reported when a
    // placement asks for the model.
    ASSERT_TRUE(nettest::RunUntil([&] { return log.Count(engine::LogLevel::Error) > 0; }));
    engine::PlayerLoop::Step();
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Model download from " + url + " failed"), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, c.reason), 1u);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Model shown"), 0u);
    EXPECT_EQ(image->transform()->childCount(), 0);
    EXPECT_TRUE(handler->imageModelDic.empty());
    EXPECT_TRUE(hub->attractiveObjects().empty());
    EXPECT_EQ(engine::FindObjectsOfType<engine::Transform>(true).size(), objectsBefore + 1);
    Remove(image);
    engine::PlayerLoop::Step();
  }
}

}  // namespace
}  // namespace models_test
