/*
 * Gives the model tests a scene and a loopback HTTP server, and lets them play the part of the
 * tracker and the platform. SetUp starts the server first, then creates the tracker, the loader,
 * the handler and the router, each wired to those made before it. A test calls Announce, steps
 * frames with ImportDone until the loader's task ends, inspects the outcome with ModelOf, and
 * calls Recognise to have the model placed. The server answers on its own thread while the scene
 * runs on the test's, so TearDown lets requests finish before it takes either down.
 */
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/ar/ARTrackedImage.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/HttpClient.h"
#include "engine/tasks/Task.h"
#include "src/character/hub/CharacterManager.h"
#include "src/markers/MyTrackedImageInfoManager.h"
#include "src/markers/QRCodeTracker.h"
#include "src/markers/QRModelLoader.h"
#include "src/markers/QRModelLoaderMarkerImageManager.h"
#include "tests/engine/net/NetTestSupport.h"

using namespace quillora;

namespace models_test {

// Reads from test-models under QUILLORA_BUILD_DIR, or under the working directory when that is
// unset. A file that cannot be opened gives an empty vector and no error, so callers should check
// for empty before relying on the bytes.
inline std::vector<uint8_t> ReadTestModel(const std::string& name) {
  const char* dir = std::getenv("QUILLORA_BUILD_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/test-models/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The loader and its image handler wired as the app wires them, to a router fed with hand-made platform reports
// and a loopback model server. Model URLs name "https://models.test/..."; the download is the real engine/net
// GET with the loader's size cap, sent to the loopback server instead.
class ModelsScene : public ::testing::Test {
 protected:
  static constexpr const char* kHost = "https://models.test";

  void SetUp() override {
    engine::PlayerLoop::Reset();
    // Runs on a server thread, which is why the counter is atomic. modelBytes has no lock, so a
    // test must fill it before announcing a code that fetches it.
    server.Get("/model.glb", [this](const httplib::Request&, httplib::Response& res) {
      ++modelRequests;
      res.set_content(std::string(modelBytes.begin(), modelBytes.end()), "model/gltf-binary");
    });
    server.Get("/broken.glb", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("glTF but not really", "model/gltf-binary");
    });
    server.Get("/external.glb", [](const httplib::Request&, httplib::Response& res) {
      const std::vector<uint8_t> bytes = ReadTestModel("prop-external-image.glb");
      res.set_content(std::string(bytes.begin(), bytes.end()), "model/gltf-binary");
    });
    server.Get("/big.glb", [](const httplib::Request&, httplib::Response& res) {
      // 64 << 10 is 65536 bytes, twice the 32 << 10 cap that the oversize test sets.
      res.set_content(std::string(64 << 10, 'x'), "model/gltf-binary");
    });
    // Binding before the thread starts makes the port known here, and a free port lets several
    // test processes run at once.
    const int port = server.bind_to_any_port("127.0.0.1");
    base = "http://127.0.0.1:" + std::to_string(port);
    serverThread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    origin = engine::GameObject::Create("AR Session Origin");
    manager = origin->AddComponent<engine::ARTrackedImageManager>();
    tracker = engine::GameObject::Create("QRCodeTracker")->AddComponent<QRCodeTracker>();
    // Switched off so that finding it enabled after the first step proves the loader did it.
    tracker->setEnabled(false);
    hub = engine::GameObject::Create("CharacterManager")->AddComponent<CharacterManager>();
    auto* object = engine::GameObject::Create("QRModelLoader");
    loader = object->AddComponentWith<QRModelLoader>([&](QRModelLoader& l) {
      l.qrCodeTraker = tracker;
      l.modelDownloader = [this](std::string url) {
        // Swaps the kHost prefix for the loopback base, so kHost + "/model.glb" is fetched as base
        // + "/model.glb". Other URLs pass through unchanged.
        const std::string local = url.starts_with(kHost) ? base + url.substr(std::string(kHost).size()) : url;
        // The cap is read from loader at each download, so a test may change maxModelBytes after
        // SetUp.
        return engine::net::HttpClient::GetBytesAsync(local, {}, {}, loader->maxModelBytes);
      };
    });
    handler = object->AddComponentWith<QRModelLoaderMarkerImageManager>([&](QRModelLoaderMarkerImageManager& m) {
      m.qrModelLoader = loader;
      m.placedModelListener = hub;
    });
    router = origin->AddComponentWith<MyTrackedImageInfoManager>([&](MyTrackedImageInfoManager& r) {
      r.characterMarkerName = CharacterManager::characterMarkerName;
      r.qrCodeTracker = tracker;
      r.qrModelLoaderMarkerImageManager = handler;
    });
    engine::PlayerLoop::Step();  // the loader subscribes and switches the tracker on
    // Must be saved before the next line switches the tracker off again.
    trackerEnabledByLoader = tracker->enabled();
    tracker->setEnabled(false);  // no camera here
  }

  // The order matters: requests end while the server can still answer, the scene goes next, and
  // stopping the server lets its thread return so that join does not block. A std::thread
  // destroyed while joinable would end the process.
  void TearDown() override {
    nettest::RunUntil([] { return engine::net::HttpClient::InFlightCount() == 0; });
    engine::PlayerLoop::Reset();
    server.stop();
    if (serverThread.joinable()) serverThread.join();
  }

  // The tracker's two announcements for a new code; returns its id.
  std::string Announce(const std::string& uri) {
    const std::string id = "QRCodeImage:" + std::to_string(++nextCode);
    auto info = std::make_shared<ModelLoadingInfo>(uri);
    // Both events carry the same info pointer, because the loader finds its task through it.
    tracker->OnQRCodeDetected.Invoke(info, id);
    tracker->OnQRCodePositioned.Invoke(info, id);
    return id;
  }

  // The platform recognises the picture of `id`: added, then its first update starts it.
  engine::ARTrackedImage* Recognise(const std::string& id) {
    auto* image = engine::GameObject::Create("Trackable " + id)->AddComponent<engine::ARTrackedImage>();
    const engine::Vector2 size{0.1f, 0.1f};
    image->SetImageData(engine::XRReferenceImage(engine::SerializableGuid::NewGuid(), id, size, nullptr, nullptr),
                        size);
    // The counter gives each trackable its own id, so images recognised in one test are not taken
    // for one another.
    image->SetTrackableState({0x514Dull, ++nextTrackable}, engine::TrackingState::Tracking);
    image->transform()->setPosition({0.5f, 0, 1.5f});
    // The three lists are added, updated and removed images, in that order.
    manager->trackedImagesChanged.Invoke({{image}, {}, {}});
    manager->trackedImagesChanged.Invoke({{}, {image}, {}});
    return image;
  }
  void Remove(engine::ARTrackedImage* image) { manager->trackedImagesChanged.Invoke({{}, {}, {image}}); }

  // Steps frames until the loader's task for `id` has completed.
  bool ImportDone(const std::string& id) {
    return nettest::RunUntil([&] {
      auto info = loader->trackingQRCodes.find(id);
      if (info == loader->trackingQRCodes.end()) return true;
      auto task = loader->gltfModelLoaders.find(info->second);
      return task == loader->gltfModelLoaders.end() || task->second.IsCompleted();
    });
  }
  // Goes from id to info to task, and gives null for an unknown id and for a task that is
  // unfinished or failed. Call it after ImportDone, or null may just mean too early.
  QRCodeModelPtr ModelOf(const std::string& id) {
    auto info = loader->trackingQRCodes.find(id);
    if (info == loader->trackingQRCodes.end()) return nullptr;
    auto task = loader->gltfModelLoaders.find(info->second);
    if (task == loader->gltfModelLoaders.end() || !task->second.IsCompletedSuccessfully()) return nullptr;
    return task->second.GetResult();
  }

  httplib::Server server;
  std::thread serverThread;
  std::string base;
  // Body of /model.glb, empty until a test fills it.
  std::vector<uint8_t> modelBytes;
  std::atomic<int> modelRequests{0};

  engine::GameObject* origin = nullptr;
  engine::ARTrackedImageManager* manager = nullptr;
  QRCodeTracker* tracker = nullptr;
  CharacterManager* hub = nullptr;
  QRModelLoader* loader = nullptr;
  QRModelLoaderMarkerImageManager* handler = nullptr;
  MyTrackedImageInfoManager* router = nullptr;
  bool trackerEnabledByLoader = false;
  int nextCode = 0;
  uint64_t nextTrackable = 0;
};

}  // namespace models_test
