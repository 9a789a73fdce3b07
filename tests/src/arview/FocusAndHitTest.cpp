/*
 * Checks the focus switch and the touch raycast against the simulated device. Each test builds a
 * small scene, makes a request or feeds a touch, and steps the player loop, because results appear
 * only after a step. The loop is reset at the end so that the scene does not reach the next test.
 */
#include <gtest/gtest.h>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/ar/ARSession.h"
#include "engine/core/GameObject.h"
#include "src/arview/ARPlatformTest/ARHitTest.h"
#include "src/arview/FocusModeChanger.h"
#include "tests/src/arview/SimWorld.h"

using namespace quillora;

using namespace engine;

namespace {

class FocusModeChangerTest : public ::testing::Test {
 protected:
  // Called by each test instead of from SetUp, because the device takes its feature list when it
  // is created.
  void Start(const std::string& features = "") {
    device = StartSimWorld(features);
    GameObject* root = GameObject::Create("AR");
    root->AddComponent<ARSession>();
    first = root->AddComponent<ARCameraManager>();
    GameObject* child = GameObject::Create("second camera", root->transform());
    second = child->AddComponent<ARCameraManager>();
    child->SetActive(false);
    changer = root->AddComponent<FocusModeChanger>();
    // Comes after both cameras exist, since it gathers the ones present at the time of the call.
    changer->Reset();
  }
  void TearDown() override { PlayerLoop::Reset(); }

  std::shared_ptr<sim::ARSimulator> device;
  ARCameraManager* first = nullptr;
  ARCameraManager* second = nullptr;
  FocusModeChanger* changer = nullptr;
};

TEST_F(FocusModeChangerTest, ResetGathersEveryCameraAndTheModeFollowsTheDevice) {
  Start();
  ASSERT_EQ(changer->managers.size(), 2u);  // the inactive child's camera too
  EXPECT_EQ(changer->managers[0].get(), first);

  changer->SetFocusMode(true);
  EXPECT_TRUE(first->autoFocusRequested());
  EXPECT_TRUE(second->autoFocusRequested());
  EXPECT_EQ(changer->GetFocusMode(), CameraFocusMode::Fixed);  // requested, not applied yet
  PlayerLoop::Step();
  EXPECT_EQ(changer->GetFocusMode(), CameraFocusMode::Auto);

  changer->SetToFixedFocus();
  EXPECT_FALSE(first->autoFocusRequested());
  EXPECT_FALSE(second->autoFocusRequested());
  PlayerLoop::Step();
  EXPECT_EQ(changer->GetFocusMode(), CameraFocusMode::Fixed);
}

TEST_F(FocusModeChangerTest, WithoutAutoFocusTheDeviceStaysFixed) {
  Start(R"("autoFocus": false)");
  changer->SetToAutoFocus();
  PlayerLoop::Step(3);
  // The request stays recorded although this device cannot meet it; GetFocusMode reports the mode
  // in effect.
  EXPECT_TRUE(first->autoFocusRequested());
  EXPECT_EQ(changer->GetFocusMode(), CameraFocusMode::Fixed);
}

TEST_F(FocusModeChangerTest, NoCameraReadsFixed) {
  Start();
  changer->SetToAutoFocus();
  PlayerLoop::Step();
  changer->managers.clear();
  EXPECT_EQ(changer->GetFocusMode(), CameraFocusMode::Fixed);
  changer->SetToFixedFocus();  // nothing to do
  // Still true from the earlier request: with the list empty, SetToFixedFocus reached no camera.
  EXPECT_TRUE(first->autoFocusRequested());

  // Fills the cleared list again, so that there is an entry 0 to set to null.
  changer->Reset();
  changer->managers[0] = nullptr;  // a destroyed camera
  EXPECT_EQ(changer->GetFocusMode(), CameraFocusMode::Fixed);
}

TEST(ARHitTest, ANewTouchRaycastsFromTheScreenCentreAgainstAllPlanes) {
  auto device = StartSimWorld();
  GameObject* root = GameObject::Create("AR");
  root->AddComponent<ARSession>();
  root->AddComponent<ARCameraManager>();
  root->AddComponent<ARPlaneManager>();
  auto* hitTest = root->AddComponent<ARHitTest>();
  hitTest->arRaycastManager = root->AddComponent<ARRaycastManager>();
  PlayerLoop::Step(60);  // the floor is found

  Input::FeedTouchDown(0, {10, 10});
  Input::BeginFrame();
  PlayerLoop::Step();
  ASSERT_FALSE(hitTest->arRaycastHits.empty());
  // The camera looks straight down from 1.5 m, so a ray through the screen centre measures 1.5. A
  // ray through the touch point (10, 10) would be slanted and longer.
  EXPECT_NEAR(hitTest->arRaycastHits[0].distance, 1.5f, 1e-3f);
  EXPECT_TRUE(HasAny(hitTest->arRaycastHits[0].hitType, TrackableType::Planes));

  // A held touch is no new touch.
  hitTest->arRaycastHits.clear();
  // No release was fed, so the finger is still down in this frame; the cleared list staying empty
  // shows that no hits were written again.
  Input::BeginFrame();
  PlayerLoop::Step();
  EXPECT_TRUE(hitTest->arRaycastHits.empty());
  PlayerLoop::Reset();
}

}  // namespace
