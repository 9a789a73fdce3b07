/*
 * Runs the QR code tracker against a simulated phone and records the events it raises. FloorWorld
 * and QrPrint write the world as JSON, Build starts the simulator on it and then creates the
 * session, the camera and the tracker, and RunUntil advances the clock frame by frame. The
 * tracker's three events are appended to one shared list, seen, which EventsOf and CountOf read
 * afterwards. Build has to run before any other helper, because it sets the tracker pointer they
 * use.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/tasks/TaskScheduler.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/markers/DynamicLibrary.h"
#include "src/markers/QRCodeTracker.h"

using namespace quillora;

namespace tracking_test {

// One event of the tracker, as a subscriber saw it.
struct Seen {
  // Holds "detected", "positioned" or "tracked", as written by the subscribers in Build.
  std::string event;
  ModelLoadingInfoPtr info;
  std::string id;
};

// A floor with the given prints (JSON objects), seen by a portrait phone from six places around the origin,
// each held for most of a second: enough different directions to measure a code there.
inline std::string FloorWorld(const std::string& prints) {
  // Camera positions in metres. The waypoints look at the origin, so prints near it are seen from
  // several sides, while one far behind the camera stays out of view.
  const float places[][3] = {{0, 0.45f, -0.25f},  {0.25f, 0.45f, -0.1f}, {-0.25f, 0.4f, -0.1f},
                             {0.12f, 0.5f, 0.2f}, {-0.15f, 0.42f, 0.2f}, {0.02f, 0.55f, 0.02f}};
  std::ostringstream w;
  w << R"({"surfaces": [{"name": "floor", "size": [6, 6], "position": [0, 0, 0], "colour": "#707070"}],
    "prints": [)"
    << prints << R"(],
    "device": {"screen": {"width": 720, "height": 1280}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [800, 600], "horizontalFov": 60}, "features": {"imageTracking": true}},
    "camera": {"waypoints": [)";
  // Each place gets two waypoints with the same position, at i and i + 0.9 s, so the camera rests
  // there and then moves on within 0.1 s. The last place is held from 5.0 to 5.9 s, which is why a
  // run to 5.95 s covers the whole path.
  for (int i = 0; i < 6; ++i)
    for (float dt : {0.0f, 0.9f}) {
      // Leaves out the comma before the very first waypoint, since JSON allows no leading comma.
      if (i || dt > 0) w << ",";
      w << R"({"time": )" << i + dt << R"(, "position": [)" << places[i][0] << "," << places[i][1] << ","
        << places[i][2] << R"(], "lookAt": [0, 0, 0]})";
    }
  w << "]}}";
  return w.str();
}

// Describes one QR code lying on the floor, with x, z and width in metres. Name and text go into
// the JSON unescaped, so they must hold no quotes or backslashes.
inline std::string QrPrint(const std::string& name, float x, float z, float width, const std::string& text) {
  std::ostringstream p;
  p << R"({"name": ")" << name << R"(", "kind": "qr", "surface": "floor", "position": [)" << x << "," << z
    << R"(], "rotation": 10, "width": )" << width << R"(, "text": ")" << text << R"(", "margin": 4})";
  return p.str();
}

// The AR scene the tracker runs in: session, tracked-image manager with its run-time library, camera with the
// image container, and the tracker recording its events.
class TrackerScene : public ::testing::Test {
 protected:
  void TearDown() override { engine::PlayerLoop::Reset(); }

  void Build(const std::string& world, bool mutableLibrary = true) {
    engine::PlayerLoop::Reset();
    engine::Screen::Reset();
    auto device = std::make_shared<engine::sim::ARSimulator>(engine::sim::ParseWorld(world));
    device->SetCameraImageSource(std::make_unique<engine::sim::SoftwareCameraImageSource>());
    engine::ARPlatform::Start(device);
    origin = engine::GameObject::Create("AR Session Origin");
    origin->AddComponent<engine::ARSession>();
    manager = origin->AddComponent<engine::ARTrackedImageManager>();
    // Without this step the manager keeps no mutable library. Codes are then still detected and
    // positioned, but adding their image fails with a logged error.
    if (mutableLibrary) manager->setReferenceLibrary(manager->CreateRuntimeLibrary());
    library = origin->AddComponent<DynamicLibrary>();
    engine::GameObject* arCamera = engine::GameObject::Create("AR Camera", origin->transform());
    arCamera->setTag("MainCamera");
    arCamera->AddComponent<engine::Camera>();
    arCamera->AddComponent<engine::ARPoseDriver>();
    arCamera->AddComponent<engine::ARCameraManager>();
    auto* container = arCamera->AddComponent<ARCameraImageContainer>();
    tracker = engine::GameObject::Create("QRCodeTracker")->AddComponentWith<QRCodeTracker>([&](QRCodeTracker& t) {
      t.arCameraImageContainer = container;
      t.dynamicLibrary = library;
    });
    // The three subscribers share one list, so seen also keeps the order between different kinds
    // of event.
    tracker->OnQRCodeDetected.Add([this](ModelLoadingInfoPtr i, std::string id) {
      seen.push_back({"detected", i, id});
    });
    tracker->OnQRCodePositioned.Add([this](ModelLoadingInfoPtr i, std::string id) {
      seen.push_back({"positioned", i, id});
    });
    tracker->OnQRCodeTracked.Add([this](ModelLoadingInfoPtr i, std::string id) { seen.push_back({"tracked", i, id}); });
  }

  // One frame; a pass waiting on a worker is let finish (bounded) before the next frame, so passes see the
  // views the world holds rather than racing past them.
  void Frame() {
    using namespace std::chrono_literals;
    engine::PlayerLoop::Step(1, 0.1f);
    // Waiting ends when the pass is complete, when the scheduler has pending work, or after 300
    // waits of up to 10 ms, about 3 s in total.
    for (int spin = 0; spin < 300 && tracker->TrackQRCodeTask.Valid() && !tracker->TrackQRCodeTask.IsCompleted() &&
                       engine::TaskScheduler::PendingCount() == 0;
         ++spin)
      engine::TaskScheduler::WaitForMainThreadWork(10ms);
  }
  // Stops at the first frame whose time reaches the limit, so it can overshoot by up to one frame
  // of 0.1 s.
  void RunUntil(float seconds) {
    while (engine::Time::time() < seconds) Frame();
  }

  std::vector<std::string> EventsOf(const std::string& id) const {
    std::vector<std::string> out;
    for (const Seen& s : seen)
      if (s.id == id) out.push_back(s.event);
    return out;
  }
  // Finds a record by the text of its code, as ids are not known beforehand. Gives null if the
  // tracker holds no such code.
  std::shared_ptr<QRCodeTrackingData> RecordOf(const std::string& text) const {
    for (const auto& r : tracker->GetTrackingDatasInOrder())
      if (r->modelLoadingInfo->ModelURI() == text) return r;
    return nullptr;
  }
  int CountOf(const std::string& event) const {
    int n = 0;
    for (const Seen& s : seen) n += s.event == event ? 1 : 0;
    return n;
  }

  engine::GameObject* origin = nullptr;
  engine::ARTrackedImageManager* manager = nullptr;
  DynamicLibrary* library = nullptr;
  QRCodeTracker* tracker = nullptr;
  std::vector<Seen> seen;
};

}  // namespace tracking_test
