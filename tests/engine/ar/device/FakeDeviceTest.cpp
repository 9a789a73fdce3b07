/*
 * Feeds the AR managers from a scripted device whose frames, planes, images, hits and body are set
 * by hand. A test typically fills in device data, lists the changed ids, steps the PlayerLoop, and
 * then reads what the manager raised in its event and keeps in its trackables. Requests travel the
 * other way: a mode set on a manager shows up in the device's fields after a step. The fixture
 * keeps its own shared_ptr to the device, so a test can go on changing it after the platform has
 * been started with it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/AROcclusionManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/HumanSkeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "tests/engine/ar/FakeARDevice.h"

using namespace engine;
using artest::FakeARDevice;

namespace {

// The managers on a device that is not the simulator: they must get along with the interface alone.
class FakeDeviceTest : public ::testing::Test {
 protected:
  // The loop and the screen are global, so they are reset before anything is created. The device
  // is started before ARSession is added, so one is already in place when the session component
  // appears.
  void SetUp() override {
    PlayerLoop::Reset();
    Screen::Reset();
    device = std::make_shared<FakeARDevice>();
    ARPlatform::Start(device);
    ar = GameObject::Create("AR");
    ar->AddComponent<ARSession>();
  }
  void TearDown() override { PlayerLoop::Reset(); }

  std::shared_ptr<FakeARDevice> device;
  GameObject* ar = nullptr;
};

TEST_F(FakeDeviceTest, CameraFrameCpuImageIntrinsicsPoseAndFocusComeFromTheDevice) {
  auto* camera = ar->AddComponent<ARCameraManager>();
  GameObject* eye = GameObject::Create("Eye");
  eye->AddComponent<ARPoseDriver>();
  // One distinct value in a different cell of each matrix, so the checks below can tell the
  // projection from the display matrix.
  device->projection(0, 0) = 2.0f;
  device->display(0, 3) = 0.25f;
  device->frame = std::make_shared<CameraImageFrame>();
  device->frame->width = 2;
  device->frame->height = 1;
  // Two RGBA pixels in one row, so byte 4 is the red of the second pixel, 40.
  device->frame->rgba = {10, 20, 30, 255, 40, 50, 60, 255};
  int frames = 0;
  ARCameraFrameEventArgs last;
  camera->frameReceived += [&](const ARCameraFrameEventArgs& a) {
    ++frames;
    last = a;
  };
  camera->setAutoFocusRequested(true);
  EXPECT_FALSE(camera->autoFocusEnabled());  // not before the device's next frame

  // Three steps of 0.25 s make 0.75 s. The frame event reports that as 750,000,000 ns, the CPU
  // image below as 0.75 seconds.
  PlayerLoop::Step(3, 0.25f);
  EXPECT_EQ(frames, 3);
  // These members may be unset, so they are tested before being dereferenced.
  ASSERT_TRUE(last.timestampNs && last.projectionMatrix && last.displayMatrix);
  EXPECT_EQ(*last.timestampNs, 750'000'000);
  EXPECT_EQ((*last.projectionMatrix)(0, 0), 2.0f);
  EXPECT_EQ((*last.displayMatrix)(0, 3), 0.25f);
  EXPECT_TRUE(camera->autoFocusEnabled());
  // The test sets no viewer pose, so (1, 2, 3) is the fake device's own. The 640 x 480 resolution
  // below comes from the fake in the same way.
  EXPECT_EQ(Vector3::Distance(eye->transform()->position(), {1, 2, 3}), 0.0f);

  XRCpuImage image;
  ASSERT_TRUE(camera->TryAcquireLatestCpuImage(image));
  EXPECT_EQ(image.dimensions(), Vector2Int(2, 1));
  EXPECT_EQ(image.format(), XRCpuImage::Format::RGBA32);
  EXPECT_DOUBLE_EQ(image.timestamp(), 0.75);
  EXPECT_EQ(image.GetPlane(0).data[4], 40);
  XRCameraIntrinsics in;
  ASSERT_TRUE(camera->TryGetIntrinsics(in));
  EXPECT_EQ(in.resolution, Vector2Int(640, 480));

  // No picture this frame, or a stopped session: nothing to acquire.
  device->frame = nullptr;
  EXPECT_FALSE(camera->TryAcquireLatestCpuImage(image));
  // The image held a picture from the earlier call; a failed acquire must not leave that old
  // picture in it.
  EXPECT_FALSE(image.valid());
  device->frame = std::make_shared<CameraImageFrame>();
  device->SetRunning(false);
  EXPECT_FALSE(camera->TryAcquireLatestCpuImage(image));
}

TEST_F(FakeDeviceTest, PlanesFollowTheDevicesChangesAndRaycastsResolveThem) {
  auto* planes = ar->AddComponent<ARPlaneManager>();
  auto* raycast = ar->AddComponent<ARRaycastManager>();
  // Horizontal alone is asked for, so after a step the device must have the horizontal flag set
  // and the vertical one clear.
  planes->requestedDetectionMode = PlaneDetectionMode::Horizontal;
  ARPlanesChangedEventArgs seen;
  planes->planesChanged += [&](const ARPlanesChangedEventArgs& a) { seen = a; };

  // The id is given twice, as the key and as the first member. The size of 2 x 1 fits the
  // triangle's extent: x from -1 to 1 and y from -0.5 to 0.5.
  device->planeData[7] = {
      7, {{0, 0, 2}, Quaternion::identity}, {2, 1}, {{-1, -0.5f}, {1, -0.5f}, {0, 0.5f}}, PlaneAlignment::HorizontalUp};
  device->planeChanges.added = {7, 8};  // 8 is gone again before the manager asks
  PlayerLoop::Step();
  EXPECT_TRUE(device->planesRunning && device->horizontal && !device->vertical);
  ASSERT_EQ(seen.added.size(), 1u);
  // This pointer is used again after the next update, which therefore has to change the same
  // ARPlane instead of making a new one.
  ARPlane* plane = seen.added[0];
  EXPECT_EQ(plane->alignment(), PlaneAlignment::HorizontalUp);
  EXPECT_EQ(plane->boundary().size(), 3u);
  EXPECT_EQ(plane->size(), Vector2(2, 1));
  EXPECT_EQ(plane->trackingState(), TrackingState::Tracking);
  EXPECT_EQ(plane->transform()->position(), Vector3(0, 0, 2));
  EXPECT_EQ(planes->GetPlane(plane->trackableId()), plane);

  // A hit on a known plane carries it, an estimated hit stands alone, a hit on an unknown plane is dropped;
  // everything comes back nearest first.
  device->hits = {{7, TrackableType::PlaneWithinPolygon, 3.0f, {}},
                  {0, TrackableType::PlaneEstimated, 2.0f, {}},
                  {99, TrackableType::PlaneWithinBounds, 1.0f, {}},
                  {0, TrackableType::FeaturePoint, 0.5f, {}}};
  std::vector<ARRaycastHit> hits;
  ASSERT_TRUE(raycast->Raycast(Vector2(10, 20), hits, TrackableType::Planes | TrackableType::FeaturePoint));
  EXPECT_EQ(device->lastTypes, TrackableType::Planes | TrackableType::FeaturePoint);
  EXPECT_EQ(device->lastRay.direction, Vector3(0, -1, 0));
  // Four hits go in and three come out. The one at 1 m names plane 99, which the manager does not
  // know, so the order is 0.5, 2 and 3 m.
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].hitType, TrackableType::FeaturePoint);
  EXPECT_EQ(hits[1].hitType, TrackableType::PlaneEstimated);
  EXPECT_EQ(hits[1].trackable, nullptr);
  EXPECT_EQ(hits[2].trackable, plane);
  EXPECT_EQ(hits[2].trackableId, plane->trackableId());

  // The new data is announced through the updated list, and the event then reports the plane as
  // updated, not added.
  device->planeData[7].size = {3, 1};
  device->planeChanges.updated = {7};
  PlayerLoop::Step();
  ASSERT_EQ(seen.updated.size(), 1u);
  EXPECT_EQ(plane->size(), Vector2(3, 1));
  // The entry in planeData stays; listing the id as removed is enough to drop the plane.
  device->planeChanges.removed = {7};
  PlayerLoop::Step();
  ASSERT_EQ(seen.removed.size(), 1u);
  EXPECT_TRUE(planes->trackables().empty());

  // The requested mode is still Horizontal. Losing the support stops detection at the next step,
  // and the current mode falls to None.
  device->supported.planeDetection = false;
  PlayerLoop::Step();
  EXPECT_FALSE(device->planesRunning);
  EXPECT_EQ(planes->currentDetectionMode(), PlaneDetectionMode::None);
}

TEST_F(FakeDeviceTest, TrackedImagesAreAddedUpdatedAndRemovedAsTheDeviceReports) {
  auto* images = ar->AddComponent<ARTrackedImageManager>();
  auto library = std::make_shared<XRReferenceImageLibrary>();
  // 4 x 4 pixels of 4 bytes each, 64 bytes in all.
  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  const XRReferenceImage& entry = library->Add("poster", pixels, {4, 4}, TextureFormat::RGBA32, Vector2(0.2f, 0.2f));
  // The GUID as text is what links the two sides: the device receives it with the library and
  // sends it back with each tracked image, which is how "poster" is found again.
  const std::string key = entry.guid().ToString();
  images->setReferenceLibrary(library);
  ARTrackedImagesChangedEventArgs seen;
  int events = 0;
  images->trackedImagesChanged += [&](const ARTrackedImagesChangedEventArgs& a) {
    seen = a;
    ++events;
  };

  PlayerLoop::Step();
  ASSERT_TRUE(device->imagesRunning);
  ASSERT_EQ(device->library.size(), 1u);
  EXPECT_EQ(device->library[0].key, key);
  EXPECT_EQ(device->library[0].size, Vector2(0.2f, 0.2f));
  EXPECT_EQ(device->library[0].width, 4);
  EXPECT_EQ(events, 0);  // no change, no event

  device->imageData[3] = {3, key, {{0, 0, 1}, Quaternion::identity}, {0.2f, 0.2f}, TrackingState::Tracking};
  device->imageChanges.added = {3};
  PlayerLoop::Step();
  ASSERT_EQ(seen.added.size(), 1u);
  ARTrackedImage* img = seen.added[0];
  EXPECT_EQ(img->referenceImage().name(), "poster");
  EXPECT_EQ(img->trackingState(), TrackingState::Tracking);
  EXPECT_EQ(img->transform()->position(), Vector3(0, 0, 1));
  EXPECT_EQ(images->GetTrackedImage(img->trackableId()), img);

  device->imageData[3].state = TrackingState::Limited;
  device->imageChanges.updated = {3};
  PlayerLoop::Step();
  ASSERT_EQ(seen.updated.size(), 1u);
  EXPECT_EQ(img->trackingState(), TrackingState::Limited);

  device->imageChanges.removed = {3};
  PlayerLoop::Step();
  ASSERT_EQ(seen.removed.size(), 1u);
  EXPECT_TRUE(images->trackables().empty());
  // One event each for the added, updated and removed steps, and none for the first step.
  EXPECT_EQ(events, 3);

  images->setEnabled(false);
  // Checked without another step: disabling the manager stops the device's image tracking at once.
  EXPECT_FALSE(device->imagesRunning);
}

TEST_F(FakeDeviceTest, OcclusionImagesAreMadeFromTheDevicesDepth) {
  auto* occlusion = ar->AddComponent<AROcclusionManager>();
  occlusion->requestedEnvironmentDepthMode = EnvironmentDepthMode::Medium;
  occlusion->requestedHumanStencilMode = HumanSegmentationStencilMode::Fastest;
  // 4 x 3 camera pixels: a person in the left column, 1.5 m away; the room 4 m behind.
  device->frame = std::make_shared<CameraImageFrame>();
  device->frame->width = 4;
  device->frame->height = 3;
  device->frame->depth.assign(12, 4.0f);
  device->frame->personDepth.assign(12, 0.0f);
  // Indices 0, 4 and 8 are the first pixel of each row. The other pixels keep 0, which stands for
  // no person.
  for (int y = 0; y < 3; ++y) device->frame->personDepth[static_cast<size_t>(y) * 4] = 1.5f;
  int frames = 0;
  occlusion->frameReceived += [&](const AROcclusionFrameEventArgs& a) {
    ++frames;
    // One texture for the environment depth and one for the human stencil.
    EXPECT_EQ(a.textures.size(), 2u);
  };

  PlayerLoop::Step();  // the request reaches the device
  // The device receives the modes as plain numbers: Medium as 2 and Fastest as 1.
  EXPECT_EQ(device->occlusionRequested.environmentDepth, 2);
  EXPECT_EQ(device->occlusionRequested.humanStencil, 1);
  PlayerLoop::Step();  // and is what it runs from now on
  EXPECT_EQ(occlusion->currentEnvironmentDepthMode(), EnvironmentDepthMode::Medium);
  EXPECT_GE(frames, 1);
  ASSERT_TRUE(occlusion->environmentDepthTexture() && occlusion->humanStencilTexture());
  EXPECT_EQ(occlusion->humanStencilTexture()->width(), kOcclusionImageWidth);
  // The height follows the 4:3 shape of the camera frame.
  EXPECT_EQ(occlusion->humanStencilTexture()->height(), 192);

  XRCpuImage stencil;
  ASSERT_TRUE(occlusion->TryAcquireHumanStencilCpuImage(stencil));
  const auto row = stencil.GetPlane(0).data;
  EXPECT_EQ(row[0], 255);                       // the person's column
  EXPECT_EQ(row[kOcclusionImageWidth - 1], 0);  // the room's
  XRCpuImage depth;
  ASSERT_TRUE(occlusion->TryAcquireEnvironmentDepthCpuImage(depth));
  float d = 0;
  // The plane holds raw bytes, so the float is copied out instead of read through a cast pointer.
  // This first pixel lies in the person's column, yet it must read 4 m: the environment depth
  // comes from the room, not from personDepth.
  std::memcpy(&d, depth.GetPlane(0).data.data(), sizeof d);
  EXPECT_EQ(d, 4.0f);
}

TEST_F(FakeDeviceTest, ABodyIsFoundInViewAndThenReportedLimited) {
  auto* bodies = ar->AddComponent<ARHumanBodyManager>();
  ARHumanBodiesChangedEventArgs seen;
  int events = 0;
  bodies->humanBodiesChanged += [&](const ARHumanBodiesChangedEventArgs& a) {
    seen = a;
    ++events;
  };
  ARDeviceBody body;
  body.root = {{0, 0, 3}, Quaternion::identity};
  body.joints.resize(kHumanJointCount);
  body.joints[1].anchorPose.position = {0, 0.95f, 0};

  // The device gets a copy, so later changes go through device->body and not through the local
  // variable.
  device->body = body;  // out of view: not found yet
  PlayerLoop::Step();
  EXPECT_EQ(events, 0);

  device->body->inView = true;
  PlayerLoop::Step();
  ASSERT_EQ(seen.added.size(), 1u);
  ARHumanBody* b = seen.added[0];
  EXPECT_EQ(b->trackingState(), TrackingState::Tracking);
  EXPECT_EQ(b->transform()->position(), Vector3(0, 0, 3));
  ASSERT_EQ(b->joints().size(), static_cast<size_t>(kHumanJointCount));
  const int hand = HumanJointIndex("LeftHand");
  // The test fills in no parents, so this link comes from the skeleton itself and not from the
  // device.
  EXPECT_EQ(b->joints()[static_cast<size_t>(hand)].parentIndex, HumanJointIndex("LeftForearm"));
  EXPECT_EQ(b->joints()[1].anchorPose.position, Vector3(0, 0.95f, 0));

  device->body->inView = false;
  PlayerLoop::Step();
  // Leaving the view counts as an update and not a removal, so the pointer taken above is still
  // used.
  ASSERT_EQ(seen.updated.size(), 1u);
  EXPECT_EQ(b->trackingState(), TrackingState::Limited);
  PlayerLoop::Step();  // still out of view: nothing new
  EXPECT_EQ(events, 2);

  // A device without body tracking reports none.
  device->supported.bodyTracking3D = false;
  // Read without a step: the descriptor reflects the device's support as it is now.
  EXPECT_FALSE(bodies->descriptor()->supportsHumanBody3D);
}

}  // namespace
