/*
 * Sets up a small scene in which the image router can be driven without a camera or a running
 * tracker. A test creates images with Image, teaches the router an id with Announce, and then
 * passes added, updated and removed lists through Report. The router answers by calling one of two
 * RecordingHandler objects, and the tests compare what those recorded. Announce has to come before
 * the Report that adds the image if its name should reach the code handler.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ar/ARTrackedImage.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "src/markers/ITrackedImageHandler.h"
#include "src/markers/MyTrackedImageInfoManager.h"
#include "src/markers/QRCodeTracker.h"

using namespace quillora;

namespace routing_test {

// A handler that records what the router hands it.
class RecordingHandler : public engine::Behaviour, public ITrackedImageHandler {
 public:
  void OnStartTracking(ManagedTrackedImagePtr image, const engine::XRReferenceImage& reference) override {
    starts.push_back(reference.name());
    images.push_back(image);
  }
  // An image name is optional, and a cleared wrapper has none. Such a wrapper would be recorded as
  // an empty string, so comparing finishes also shows that the name was still readable at the time
  // of the call.
  void OnFinishTracking(ManagedTrackedImagePtr image) override { finishes.push_back(image->imageName().value_or("")); }
  std::vector<std::string> starts;
  std::vector<std::string> finishes;
  std::vector<ManagedTrackedImagePtr> images;
};

// The router on the tracked-image manager's object, with a tracker and two recording handlers; the platform's
// reports are raised by hand.
class RouterScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerLoop::Reset();
    origin = engine::GameObject::Create("AR Session Origin");
    manager = origin->AddComponent<engine::ARTrackedImageManager>();
    tracker = engine::GameObject::Create("QRCodeTracker")->AddComponent<QRCodeTracker>();
    // Announce raises the tracker's event directly, so the component itself need not run.
    tracker->setEnabled(false);
    characterHandler = engine::GameObject::Create("CharacterMarker")->AddComponent<RecordingHandler>();
    codeHandler = engine::GameObject::Create("QRModel")->AddComponent<RecordingHandler>();
    router = origin->AddComponentWith<MyTrackedImageInfoManager>([&](MyTrackedImageInfoManager& r) {
      r.characterMarkerName = "PemvikMarker";
      r.qrCodeTracker = tracker;
      r.characterMarkerImageManager = characterHandler;
      r.qrModelLoaderMarkerImageManager = codeHandler;
    });
  }
  void TearDown() override { engine::PlayerLoop::Reset(); }

  engine::ARTrackedImage* Image(const std::string& name, engine::TrackingState state = engine::TrackingState::Tracking,
                                engine::Vector2 size = {0.2f, 0.1f}) {
    auto* image = engine::GameObject::Create("Trackable " + name)->AddComponent<engine::ARTrackedImage>();
    image->SetImageData(engine::XRReferenceImage(engine::SerializableGuid::NewGuid(), name, size, nullptr, nullptr),
                        size);
    // The first half of the id is fixed and the second counts up from 1, so two images made with
    // the same name still differ as trackables.
    image->SetTrackableState({0x494D414745ull, ++nextId}, state);
    return image;
  }
  void Report(std::vector<engine::ARTrackedImage*> added, std::vector<engine::ARTrackedImage*> updated,
              std::vector<engine::ARTrackedImage*> removed) {
    // One call is one platform report. The same image may stand in several lists, which lets a
    // test combine an update and a removal in one report.
    manager->trackedImagesChanged.Invoke({std::move(added), std::move(updated), std::move(removed)});
  }
  void Announce(const std::string& id) {
    tracker->OnQRCodePositioned.Invoke(std::make_shared<ModelLoadingInfo>("https://example.test/m.glb"), id);
  }

  engine::GameObject* origin = nullptr;
  engine::ARTrackedImageManager* manager = nullptr;
  QRCodeTracker* tracker = nullptr;
  RecordingHandler* characterHandler = nullptr;
  RecordingHandler* codeHandler = nullptr;
  MyTrackedImageInfoManager* router = nullptr;
  uint64_t nextId = 0;
};

}  // namespace routing_test
