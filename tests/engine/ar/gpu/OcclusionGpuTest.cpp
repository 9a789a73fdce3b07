/*
 * Checks people occlusion and body tracking on the simulator, with camera images drawn through
 * GLES. The first two tests build a world from text, choose an image source and pass the device to
 * RunOcclusion; the last loads the packaged world and steps its own managers. Each test starts
 * from a reset PlayerLoop, since the loop is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/ar/sim/SimulatorSetup.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderDevice.h"
#include "tests/engine/ar/OcclusionChecks.h"

using namespace engine;
using namespace occlusion_checks;

namespace {

class RenderedOcclusionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so nothing is rendered without a
    // context.
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    Screen::Reset();
  }
  void TearDown() override { PlayerLoop::Reset(); }
};

TEST_F(RenderedOcclusionTest, RenderedStencilAndDepthsFollowThePerson) {
  auto device = std::make_shared<sim::ARSimulator>(
      sim::ParseWorld(PersonWorld(R"("environmentDepth": true, "peopleOcclusion": true)")));
  device->SetCameraImageSource(std::make_unique<sim::RenderedCameraImageSource>());
  OcclusionRun run = RunOcclusion(device);
  CheckPersonOcclusion(*device, run);
}

TEST_F(RenderedOcclusionTest, BothSourcesSeeThePersonAlike) {
  std::vector<uint8_t> stencils[2];
  for (int k = 0; k < 2; ++k) {
    // Clears what the previous pass left in the loop, so that each source runs alone.
    PlayerLoop::Reset();
    auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(PersonWorld(R"("peopleOcclusion": true)")));
    if (k == 0)
      device->SetCameraImageSource(std::make_unique<sim::RenderedCameraImageSource>());
    else
      device->SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
    OcclusionRun run = RunOcclusion(device);
    ASSERT_TRUE(run.manager->humanStencilTexture());
    auto raw = std::as_const(*run.manager->humanStencilTexture()).GetRawTextureData();
    // Copied, because the comparison runs after the loop, when this pass's run and device are out
    // of scope.
    stencils[k].assign(raw.begin(), raw.end());
  }
  ASSERT_EQ(stencils[0].size(), stencils[1].size());
  int set = 0, differ = 0;
  for (size_t i = 0; i < stencils[0].size(); ++i) {
    set += stencils[0][i] != 0;
    differ += stencils[0][i] != stencils[1][i];
  }
  EXPECT_GT(set, 800);
  // Integer division: with 850 stencil pixels set the limit is 17, so at most 16 may differ.
  EXPECT_LT(differ, set / 50);  // only the rasterised edges may disagree
}

// The packaged person world: its walking person is tracked, seen in the stencil and its legs swing.
TEST_F(RenderedOcclusionTest, PersonWorldWalksInViewWithOcclusionAndBody) {
  const char* b = std::getenv("QUILLORA_BUILD_DIR");
  std::string error;
  auto device = sim::StartSimulatedAR(std::string(b ? b : ".") + "/assets/worlds/person.json", &error);
  ASSERT_TRUE(device) << error;
  ASSERT_TRUE(device->world().person && device->world().person->motionData);
  GameObject* go = GameObject::Create("AR");
  go->AddComponent<ARSession>();
  auto* occlusion = go->AddComponent<AROcclusionManager>();
  occlusion->requestedHumanStencilMode = HumanSegmentationStencilMode::Best;
  auto* bodies = go->AddComponent<ARHumanBodyManager>();
  const int leftFoot = engine::HumanJointIndex("LeftFoot");
  std::vector<float> footZ;
  float firstX = 0.0f;
  for (int step = 0; step < 8; ++step) {
    PlayerLoop::Step(1, 0.25f);  // 0.25 s a frame: half a stride
    ASSERT_EQ(bodies->trackables().size(), 1u) << "t = " << device->timestamp();
    ARHumanBody* body = bodies->trackables()[0];
    ASSERT_EQ(body->trackingState(), TrackingState::Tracking);
    // Taken after the first step, so the eight steps span seven intervals: 7 x 0.25 s = 1.75 s, or
    // 1.05 m at 0.6 m/s.
    if (step == 0) firstX = body->transform()->position().x;
    // The walk goes along world x, while the swing of the leg shows in the z of the joint's anchor
    // pose.
    footZ.push_back(body->joints()[static_cast<size_t>(leftFoot)].anchorPose.position.z);
    if (step == 0) continue;  // the stencil request takes effect in the next frame
    auto stencil = occlusion->humanStencilTexture();
    ASSERT_TRUE(stencil);
    auto raw = std::as_const(*stencil).GetRawTextureData();
    int set = 0;
    for (uint8_t v : raw) set += v != 0;
    EXPECT_GT(set, 300) << "t = " << device->timestamp();
  }
  // Half a stride apart the left foot is forward, then back.
  EXPECT_GT(std::abs(footZ[1] - footZ[0]), 0.2f);
  // Samples 0 and 1, and again 2 and 3, are one step of 0.25 s apart. Two pairs show that the
  // swing goes on instead of happening once.
  EXPECT_GT(std::abs(footZ[3] - footZ[2]), 0.2f);
  // Two seconds along the room at 0.6 m/s.
  EXPECT_NEAR(bodies->trackables()[0]->transform()->position().x - firstX, 0.6f * 1.75f, 0.05f);
}

}  // namespace
