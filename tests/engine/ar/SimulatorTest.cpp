#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <qrcodegen/qrcodegen.hpp>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/AROcclusionManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"

using namespace engine;

namespace {

// A 4 x 4 m floor and a wall in front; the camera first looks level at the wall (the floor out of view), then,
// from t = 2 s, straight down at the floor from 1.5 m. A QR print lies on the floor below the camera.
std::string TestWorld(const std::string& features = "") {
  return R"({
    "surfaces": [
      {"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#806040"},
      {"name": "wall", "size": [4, 3], "position": [0, 1.5, 2], "rotation": [-90, 0, 0], "colour": "#c0c0c0"}
    ],
    "prints": [{"name": "code", "kind": "qr", "surface": "floor", "position": [0, 0], "width": 0.3,
                "text": "https://example.test/m.glb", "margin": 2}],
    "device": {"screen": {"width": 480, "height": 640}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [320, 240], "horizontalFov": 60}, "features": {)" +
         features + R"(}},
    "camera": {"waypoints": [
      {"time": 0, "position": [0, 1.5, 0], "rotation": [-10, 0, 0]},
      {"time": 1.99, "position": [0, 1.5, 0], "rotation": [-10, 0, 0]},
      {"time": 2.0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]}]},
    "tracking": {"planeDelaySeconds": 0.5, "cellSeenSeconds": 0.2}
  })";
}

class ARSimulatorTest : public ::testing::Test {
 protected:
  void Start(const std::string& features = "") {
    PlayerLoop::Reset();
    Screen::Reset();
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(TestWorld(features)));
    ARPlatform::Start(device);
    GameObject* go = GameObject::Create("AR");
    session = go->AddComponent<ARSession>();
    camera = go->AddComponent<ARCameraManager>();
    planes = go->AddComponent<ARPlaneManager>();
    raycast = go->AddComponent<ARRaycastManager>();
    planes->planesChanged += [this](const ARPlanesChangedEventArgs& a) {
      added += a.added.size();
      removed += a.removed.size();
    };
  }
  void TearDown() override { PlayerLoop::Reset(); }
  void StepSeconds(float s) { PlayerLoop::Step(static_cast<int>(std::lround(s * 60.0f)), 1.0f / 60.0f); }
  Vector2 Centre() const { return {Screen::width() * 0.5f, Screen::height() * 0.5f}; }

  std::shared_ptr<sim::ARSimulator> device;
  ARSession* session = nullptr;
  ARCameraManager* camera = nullptr;
  ARPlaneManager* planes = nullptr;
  ARRaycastManager* raycast = nullptr;
  size_t added = 0, removed = 0;
};

// Grey pixels of the QR symbol as the system would draw it again: modules only, no margin; row 0 at the bottom.
std::vector<uint8_t> QrPixels(const std::string& text, int scale, int& size) {
  auto code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
  size = code.getSize() * scale;
  std::vector<uint8_t> px(static_cast<size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      px[static_cast<size_t>((size - 1 - y) * size + x)] = code.getModule(x / scale, y / scale) ? 10 : 245;
  return px;
}

}  // namespace

TEST_F(ARSimulatorTest, NoPlaneBeforeItsSurfaceIsSeenThenTheCentreRayHitsTheFloor) {
  Start();
  planes->requestedDetectionMode = PlaneDetectionMode::Horizontal;
  std::vector<ARRaycastHit> hits;
  StepSeconds(1.9f);  // looking at the wall only: the floor is out of view, vertical detection is off
  EXPECT_EQ(planes->trackableCount(), 0u);
  EXPECT_FALSE(raycast->Raycast(Centre(), hits, TrackableType::PlaneWithinPolygon));

  StepSeconds(0.3f);  // the floor has been in view only briefly
  EXPECT_EQ(planes->trackableCount(), 0u);

  StepSeconds(0.6f);
  ASSERT_EQ(planes->trackableCount(), 1u);
  EXPECT_EQ(added, 1u);
  ARPlane* floor = planes->trackables()[0];
  EXPECT_EQ(floor->alignment(), PlaneAlignment::HorizontalUp);
  // The plane grew from the part seen: smaller than the whole floor, yet covering the view's centre.
  EXPECT_LT(floor->size().x * floor->size().y, 16.0f);

  hits.push_back(ARRaycastHit{});  // stale content must go
  ASSERT_TRUE(raycast->Raycast(Centre(), hits, TrackableType::PlaneWithinPolygon));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].trackable, floor);
  EXPECT_EQ(hits[0].hitType, TrackableType::PlaneWithinPolygon);
  EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
  EXPECT_NEAR(hits[0].pose.position.y, 0.0f, 1e-4f);

  // A point off the seen polygon but on the infinite plane: only the wider masks hit.
  EXPECT_FALSE(raycast->Raycast(Ray({0, 1.5f, 0}, {0.95f, -0.3f, 0}), hits, TrackableType::PlaneWithinPolygon));
  EXPECT_TRUE(hits.empty());
  EXPECT_TRUE(raycast->Raycast(Ray({0, 1.5f, 0}, {0.95f, -0.3f, 0}), hits, TrackableType::PlaneWithinInfinity));
  EXPECT_EQ(hits[0].hitType, TrackableType::PlaneWithinInfinity);
}

TEST_F(ARSimulatorTest, SessionResetClearsPlanes) {
  Start();
  StepSeconds(3.0f);
  ASSERT_GE(planes->trackableCount(), 1u);
  size_t before = planes->trackableCount();
  session->Reset();
  PlayerLoop::Step();
  EXPECT_EQ(planes->trackableCount(), 0u);
  EXPECT_EQ(removed, before);
  std::vector<ARRaycastHit> hits;
  EXPECT_FALSE(raycast->Raycast(
      Centre(), hits,
      TrackableType::PlaneWithinPolygon | TrackableType::PlaneWithinBounds | TrackableType::PlaneWithinInfinity));
}

TEST_F(ARSimulatorTest, AutoFocusIsReportedOneFrameLater) {
  Start();
  PlayerLoop::Step();
  camera->setAutoFocusRequested(true);
  EXPECT_TRUE(camera->autoFocusRequested());
  EXPECT_FALSE(camera->autoFocusEnabled());
  PlayerLoop::Step();
  EXPECT_TRUE(camera->autoFocusEnabled());
  camera->setAutoFocusRequested(false);
  EXPECT_TRUE(camera->autoFocusEnabled());
  PlayerLoop::Step();
  EXPECT_FALSE(camera->autoFocusEnabled());
}

TEST_F(ARSimulatorTest, UnsupportedFeaturesStayOff) {
  Start(R"("autoFocus": false, "environmentDepth": false, "peopleOcclusion": false, "planeDetection": false)");
  auto* occlusion = planes->gameObject()->AddComponent<AROcclusionManager>();
  camera->setAutoFocusRequested(true);
  occlusion->requestedEnvironmentDepthMode = EnvironmentDepthMode::Medium;
  StepSeconds(3.0f);
  EXPECT_FALSE(camera->autoFocusEnabled());
  ASSERT_NE(occlusion->descriptor(), nullptr);
  EXPECT_EQ(occlusion->descriptor()->environmentDepthConfidenceImageSupported, Supported::Unsupported);
  EXPECT_EQ(occlusion->descriptor()->humanSegmentationStencilImageSupported, Supported::Unsupported);
  EXPECT_EQ(occlusion->currentEnvironmentDepthMode(), EnvironmentDepthMode::Disabled);
  EXPECT_EQ(planes->trackableCount(), 0u);
  EXPECT_EQ(planes->currentDetectionMode(), PlaneDetectionMode::None);
}

TEST_F(ARSimulatorTest, CpuImageShowsTheWorldTopRowFirst) {
  Start();
  StepSeconds(2.5f);  // looking straight down at the floor; the print sits in the middle
  XRCpuImage image;
  ASSERT_TRUE(camera->TryAcquireLatestCpuImage(image));
  EXPECT_EQ(image.width(), 320);
  EXPECT_EQ(image.height(), 240);
  XRCpuImage::ConversionParams p(image, TextureFormat::RGB24, XRCpuImage::Transformation::MirrorX);
  std::vector<uint8_t> rgb(image.GetConvertedDataSize(p));
  image.Convert(p, rgb);
  auto at = [&](int x, int y) { return &rgb[size_t((y * 320 + x) * 3)]; };
  // Corner: floor brown (red above blue); the print in the centre is black or white.
  EXPECT_GT(at(5, 5)[0], at(5, 5)[2] + 20);
  const uint8_t* c = at(160, 120);
  EXPECT_TRUE((c[0] < 40 && c[1] < 40) || (c[0] > 220 && c[1] > 220));
  image.Dispose();
  EXPECT_FALSE(image.valid());

  // While the session is off there is no picture.
  session->setEnabled(false);
  EXPECT_FALSE(camera->TryAcquireLatestCpuImage(image));
  EXPECT_EQ(camera->subsystem(), nullptr);
}

TEST_F(ARSimulatorTest, FrameEventCarriesTimestampAndMatrices) {
  Start();
  int64_t last = -1;
  int count = 0;
  Matrix4x4 display;
  camera->frameReceived += [&](const ARCameraFrameEventArgs& a) {
    ASSERT_TRUE(a.timestampNs && a.projectionMatrix && a.displayMatrix);
    EXPECT_GT(*a.timestampNs, last);
    last = *a.timestampNs;
    display = *a.displayMatrix;
    ++count;
  };
  PlayerLoop::Step(3);
  EXPECT_EQ(count, 3);
  // Portrait: the landscape sensor image is shown a quarter turn round; the screen centre is the image centre,
  // and going up the screen goes left along the image (its top is at the screen's right).
  EXPECT_NEAR(display(0, 0) * 0.5f + display(0, 1) * 0.5f + display(0, 2), 0.5f, 1e-4f);
  EXPECT_NEAR(display(1, 0) * 0.5f + display(1, 1) * 0.5f + display(1, 2), 0.5f, 1e-4f);
  glm::vec2 up = device->camera().ScreenToImage({240, 400}) - device->camera().ScreenToImage({240, 320});
  EXPECT_LT(up.x, 0.0f);
  EXPECT_NEAR(up.y, 0.0f, 1e-3f);
}

class ARTrackedImageTest : public ARSimulatorTest {
 protected:
  // Distance from the camera to the tracked image when the library says the print is `width` wide.
  float TrackedDistance(float libraryWidth, TrackingState* state = nullptr) {
    Start();
    auto* images = planes->gameObject()->AddComponent<ARTrackedImageManager>();
    auto library = images->CreateRuntimeLibrary();
    images->setReferenceLibrary(library);
    int size = 0;
    std::vector<uint8_t> px = QrPixels("https://example.test/m.glb", 4, size);
    AddReferenceImageJobState job = library->ScheduleAddImageWithValidationJob(px, {size, size}, TextureFormat::R8,
                                                                               "QRCodeImage:test", libraryWidth);
    EXPECT_EQ(job.status(), AddReferenceImageJobStatus::Pending);
    int reports = 0;
    images->trackedImagesChanged += [&](const ARTrackedImagesChangedEventArgs&) { ++reports; };
    StepSeconds(2.5f);
    EXPECT_EQ(job.status(), AddReferenceImageJobStatus::Success);
    EXPECT_EQ(library->count(), 1);
    auto tracked = images->trackables();
    if (tracked.size() != 1) {
      ADD_FAILURE() << "tracked " << tracked.size();
      return -1;
    }
    EXPECT_EQ(tracked[0]->referenceImage().name(), "QRCodeImage:test");
    EXPECT_NEAR(tracked[0]->size().x, libraryWidth, 1e-6f);
    EXPECT_LE(reports, 31);  // at most one report a frame while the print is in view
    if (state) *state = tracked[0]->trackingState();
    return Vector3::Distance(tracked[0]->transform()->position(), {0, 1.5f, 0});
  }
};

TEST_F(ARTrackedImageTest, PoseFollowsTheLibraryWidth) {
  TrackingState state = TrackingState::None;
  EXPECT_NEAR(TrackedDistance(0.3f, &state), 1.5f, 1e-3f);
  EXPECT_EQ(state, TrackingState::Tracking);
  // Twice the real width: the phone believes the print is twice as far away.
  EXPECT_NEAR(TrackedDistance(0.6f), 3.0f, 1e-3f);
}

TEST_F(ARTrackedImageTest, OnlyAMatchingPictureIsTracked) {
  Start();
  auto* images = planes->gameObject()->AddComponent<ARTrackedImageManager>();
  auto library = images->CreateRuntimeLibrary();
  images->setReferenceLibrary(library);
  int size = 0;
  std::vector<uint8_t> other = QrPixels("https://example.test/another-model.glb", 4, size);
  library->ScheduleAddImageWithValidationJob(other, {size, size}, TextureFormat::R8, "other", 0.3f);
  std::vector<uint8_t> flat(64 * 64, 128);
  AddReferenceImageJobState bad =
      library->ScheduleAddImageWithValidationJob(flat, {64, 64}, TextureFormat::R8, "flat", 0.3f);
  EXPECT_THROW(library->ScheduleAddImageWithValidationJob(other, {size, size}, TextureFormat::R8, "w", 0.0f),
               std::invalid_argument);
  EXPECT_THROW(library->ScheduleAddImageWithValidationJob(other, {size, size}, TextureFormat::R8, "", 0.3f),
               std::invalid_argument);
  StepSeconds(2.5f);
  EXPECT_EQ(bad.status(), AddReferenceImageJobStatus::ErrorInvalidImage);
  EXPECT_EQ(library->count(), 1);
  EXPECT_TRUE(images->trackables().empty());
}

TEST_F(ARTrackedImageTest, AssetLibraryBecomesMutableWhileTracking) {
  Start();
  auto asset = std::make_shared<XRReferenceImageLibrary>();
  int size = 0;
  std::vector<uint8_t> px = QrPixels("https://example.test/m.glb", 4, size);
  asset->Add("PemvikMarker", px, {size, size}, TextureFormat::R8, Vector2(0.3f, 0.0f));
  auto* images = planes->gameObject()->AddComponent<ARTrackedImageManager>();
  images->setEnabled(false);
  images->setReferenceLibrary(asset);
  EXPECT_EQ(images->referenceLibrary().get(), asset.get());
  images->setEnabled(true);
  auto* runtime = dynamic_cast<MutableRuntimeReferenceImageLibrary*>(images->referenceLibrary().get());
  ASSERT_NE(runtime, nullptr);
  ASSERT_EQ(runtime->count(), 1);
  EXPECT_EQ((*runtime)[0].name(), "PemvikMarker");
  EXPECT_NEAR((*runtime)[0].size().y, 0.3f, 1e-6f);  // height from the picture's aspect

  StepSeconds(2.5f);
  ASSERT_EQ(images->trackables().size(), 1u);
  size_t removedImages = 0;
  images->trackedImagesChanged += [&](const ARTrackedImagesChangedEventArgs& a) { removedImages += a.removed.size(); };
  session->Reset();
  PlayerLoop::Step();
  EXPECT_EQ(removedImages, 1u);
}
