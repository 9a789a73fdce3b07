#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "src/character/CharacterPositionManager.h"
#include "src/character/CharacterPositonInitializer.h"
#include "src/character/PlanePointer.h"
#include "tests/src/arview/FakeTrackedImage.h"

using namespace quillora;

using namespace engine;
using Source = CharacterPositionManager::PositionSource;

namespace {

::testing::AssertionResult Near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
  if (Vector3::Distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

float Yaw(const Quaternion& q) {
  Vector3 f = q * Vector3::forward;
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

struct UpdatePosCase {
  const char* name;
  Vector3 referencePosition;
  Vector3 referenceEuler;
  Vector2 imageSize;
  Vector3 offsets;
  Vector3 expectedPosition;
  float expectedYaw;  // of the target afterwards; the target starts at yaw 77
};

class UpdatePosTable : public ::testing::TestWithParam<UpdatePosCase> {};

TEST_P(UpdatePosTable, PlacesAndTurnsTheTarget) {
  PlayerLoop::Reset();
  const UpdatePosCase& c = GetParam();
  GameObject* reference = GameObject::Create("reference");
  reference->transform()->SetPositionAndRotation(c.referencePosition, Quaternion::Euler(c.referenceEuler));
  GameObject* target = GameObject::Create("target");
  target->transform()->setRotation(Quaternion::Euler(0, 77, 0));
  CharacterPositonInitializer::UpdatePos(target->transform(), reference->transform(), c.imageSize, c.offsets);
  EXPECT_TRUE(Near(target->transform()->position(), c.expectedPosition));
  EXPECT_NEAR(Yaw(target->transform()->rotation()), c.expectedYaw, 1e-3f);
  EXPECT_NEAR((target->transform()->rotation() * Vector3::up).y, 1.0f, 1e-5f);  // stays upright
  PlayerLoop::Reset();
}

const float kS = std::sin(30.0f * Mathf::Deg2Rad), kC = std::cos(30.0f * Mathf::Deg2Rad);

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePosTable,
    ::testing::Values(
        // A marker lying flat, turned 30 degrees: half its height plus 0.2 m toward its -Z side, 0.4 m lower,
        // facing its +Z. Its width and offsets.x change nothing.
        UpdatePosCase{"FlatMarker",
                      {1, 0.8f, 2},
                      {0, 30, 0},
                      {0.5f, 0.3f},
                      {9, 0.4f, 0.2f},
                      {1 - kS * 0.35f, 0.4f, 2 - kC * 0.35f},
                      30.0f},
        // A standing marker leaning back 20 degrees: the flattened back and forward still decide.
        UpdatePosCase{"TiltedMarker", {0, 1, 0}, {-20, 90, 0}, {0.2f, 0.2f}, {0, 0.4f, 0.2f}, {-0.3f, 0.6f, 0}, 90.0f},
        // On a wall (normal +Z, the side a camera sees it from): 0.2 m out in front, seated at its bottom edge,
        // facing out of the wall. The lying rule would put her behind the wall facing into it.
        UpdatePosCase{"WallFacingForward", {0, 1, 0}, {90, 0, 0}, {0.2f, 0.2f}, {0, 0.4f, 0.2f}, {0, 0.9f, 0.2f}, 0.0f},
        // A wall facing -X, a taller marker: out of the wall, upright.
        UpdatePosCase{
            "WallFacingLeft", {2, 1.4f, 0}, {90, -90, 0}, {0.3f, 0.4f}, {0, 0.4f, 0.2f}, {1.8f, 1.2f, 0}, -90.0f},
        // The plane pointer: no size, no offsets, the anchor on the pointer facing the pointer's way.
        UpdatePosCase{"Pointer", {0.5f, 0, -1}, {0, -45, 0}, {0, 0}, {0, 0, 0}, {0.5f, 0, -1}, -45.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The camera looks level at a wall from 1.5 m up (the floor out of view) until 2 s, straight down at the floor
// until 4 s, then at the wall again.
std::shared_ptr<sim::ARSimulator> StartRoom() {
  PlayerLoop::Reset();
  Screen::Reset();
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
    "surfaces": [
      {"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#806040"},
      {"name": "wall", "size": [4, 3], "position": [0, 1.5, 2], "rotation": [-90, 0, 0], "colour": "#c0c0c0"}],
    "device": {"screen": {"width": 480, "height": 640}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [64, 48], "horizontalFov": 60}},
    "camera": {"waypoints": [
      {"time": 0, "position": [0, 1.5, 0], "rotation": [-10, 0, 0]},
      {"time": 1.99, "position": [0, 1.5, 0], "rotation": [-10, 0, 0]},
      {"time": 2.0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]},
      {"time": 3.99, "position": [0, 1.5, 0], "rotation": [90, 0, 0]},
      {"time": 4.0, "position": [0, 1.5, 0], "rotation": [-10, 0, 0]}]},
    "tracking": {"planeDelaySeconds": 0.3, "cellSeenSeconds": 0.1}
  })"));
  ARPlatform::Start(device);
  return device;
}

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = StartRoom();
    GameObject* ar = GameObject::Create("AR");
    ar->AddComponent<ARSession>();
    ar->AddComponent<ARCameraManager>();
    planes = ar->AddComponent<ARPlaneManager>();
    raycast = ar->AddComponent<ARRaycastManager>();
    target = GameObject::Create("look-at target");
    target->transform()->setPosition({1.0f, 1.5f, 1.0f});

    GameObject* pointerObject = GameObject::Create("plane pointer");
    renderer = pointerObject->AddComponent<MeshRenderer>();
    pointer = pointerObject->AddComponent<PlanePointer>();
    pointer->arRaycastManager = raycast;
    pointer->lookAtTarget = target->transform();
    pointer->OnTransformAvailabilityChanged() += [this](bool v) { pointerEvents.push_back(v); };

    anchor = GameObject::Create("anchor");
    manager = GameObject::Create("position manager")
                  ->AddComponentWith<CharacterPositionManager>([this](CharacterPositionManager& m) {
                    m.characterAnchor = anchor->transform();
                    m.planePointer = pointer;
                  });
    manager->OnInitPositionStateChanged() += [this](bool v) { managerEvents.push_back(v); };
  }
  void TearDown() override { PlayerLoop::Reset(); }
  void StepSeconds(float s) { PlayerLoop::Step(static_cast<int>(std::lround(s * 60.0f))); }

  std::shared_ptr<sim::ARSimulator> device;
  ARPlaneManager* planes = nullptr;
  ARRaycastManager* raycast = nullptr;
  GameObject* target = nullptr;
  MeshRenderer* renderer = nullptr;
  PlanePointer* pointer = nullptr;
  GameObject* anchor = nullptr;
  CharacterPositionManager* manager = nullptr;
  std::vector<bool> pointerEvents, managerEvents;
};

TEST_F(PlacementTest, PointerFollowsTheFloorAtTheScreenCentreOnly) {
  EXPECT_TRUE(pointer->isTransformAvailable());  // at creation the renderer takes the component's flag

  StepSeconds(1.9f);  // only the wall is in view, and it is found as a vertical plane
  std::vector<ARRaycastHit> hits;
  ASSERT_TRUE(raycast->Raycast(Vector2(Screen::width() * 0.5f, Screen::height() * 0.5f), hits,
                               TrackableType::PlaneWithinPolygon));
  EXPECT_FALSE(pointer->isTransformAvailable());
  EXPECT_FALSE(renderer->enabled());
  EXPECT_EQ(pointer->point(), nullptr);
  EXPECT_TRUE(pointerEvents.empty());  // the notifier started at false

  StepSeconds(1.0f);  // looking down: the floor is found under the screen centre
  ASSERT_TRUE(pointer->isTransformAvailable());
  EXPECT_EQ(pointer->point(), pointer->transform());
  EXPECT_TRUE(Near(pointer->transform()->position(), Vector3::zero, 1e-3f));
  EXPECT_NEAR(Yaw(pointer->transform()->rotation()), 45.0f, 1e-3f);  // faces the target about world up only
  EXPECT_EQ(pointerEvents, std::vector<bool>{true});

  const Vector3 last = pointer->transform()->position();
  StepSeconds(1.5f);  // the wall again: hidden where it was
  EXPECT_FALSE(pointer->isTransformAvailable());
  EXPECT_TRUE(Near(pointer->transform()->position(), last));
  EXPECT_EQ(pointerEvents, (std::vector<bool>{true, false}));
}

TEST_F(PlacementTest, DisablingThePointerHidesItAndReportsOnce) {
  StepSeconds(2.5f);
  ASSERT_TRUE(pointer->isTransformAvailable());
  pointer->setEnabled(false);
  EXPECT_FALSE(renderer->enabled());
  EXPECT_EQ(pointer->point(), nullptr);
  PlayerLoop::Step(5);
  EXPECT_EQ(pointerEvents, (std::vector<bool>{true, false}));
  EXPECT_EQ(managerEvents, (std::vector<bool>{true, false}));
}

TEST_F(PlacementTest, AnOldHitIsNeverReused) {
  StepSeconds(2.5f);
  ASSERT_TRUE(pointer->isTransformAvailable());
  ASSERT_FALSE(pointer->arRaycastHits.empty());
  // Without a raycast service nothing is hit, whatever the list held from the frame before.
  pointer->arRaycastManager = nullptr;
  PlayerLoop::Step();
  EXPECT_TRUE(pointer->arRaycastHits.empty());
  EXPECT_FALSE(pointer->isTransformAvailable());
}

TEST_F(PlacementTest, PointerPlacesTheAnchorWhenNoMarkerIsHeld) {
  StepSeconds(1.0f);
  EXPECT_FALSE(manager->CanInitPosition());
  anchor->transform()->setPosition({5, 5, 5});
  EXPECT_EQ(manager->InitTransform(), Source::Unknown);
  EXPECT_TRUE(Near(anchor->transform()->position(), {5, 5, 5}));

  StepSeconds(1.5f);
  EXPECT_TRUE(manager->CanInitByPlanePointer());
  EXPECT_EQ(managerEvents, std::vector<bool>{true});
  EXPECT_EQ(manager->InitTransform(), Source::Pointer);
  EXPECT_TRUE(Near(anchor->transform()->position(), pointer->transform()->position()));
  EXPECT_NEAR(Yaw(anchor->transform()->rotation()), 45.0f, 1e-3f);
}

TEST_F(PlacementTest, TheMarkerWinsAndItsComingAndGoingIsReportedOnlyAsRealChanges) {
  auto marker = std::make_shared<FakeTrackedImage>("character", Vector2(0.2f, 0.3f));
  marker->SetPose({0, 0.8f, 1}, Quaternion::identity);

  manager->OnAnchorMarkerDetected(marker);  // no pointer hit yet
  EXPECT_EQ(managerEvents, std::vector<bool>{true});
  EXPECT_EQ(manager->InitTransform(), Source::Anchor);
  EXPECT_TRUE(Near(anchor->transform()->position(), {0, 0.4f, 1 - 0.35f}));

  StepSeconds(2.5f);  // the pointer becomes available too: nothing changes for the manager
  ASSERT_TRUE(pointer->isTransformAvailable());
  EXPECT_EQ(managerEvents, std::vector<bool>{true});
  EXPECT_EQ(manager->InitTransform(), Source::Anchor);

  manager->OnAnchorMarkerRemoved(nullptr);  // whatever image is passed
  EXPECT_EQ(manager->trackedImage, nullptr);
  EXPECT_EQ(managerEvents, std::vector<bool>{true});  // the pointer still serves
  EXPECT_EQ(manager->InitTransform(), Source::Pointer);

  manager->OnAnchorMarkerDetected(marker);
  marker->OnFinishTracking();  // tracking ended before the removal report: the marker has no pose
  EXPECT_EQ(manager->InitTransform(), Source::Pointer);

  manager->setEnabled(false);  // unsubscribed: the pointer's changes no longer reach it
  manager->OnAnchorMarkerRemoved(marker);
  StepSeconds(1.5f);
  EXPECT_FALSE(pointer->isTransformAvailable());
  EXPECT_EQ(managerEvents, std::vector<bool>{true});
}

}  // namespace
