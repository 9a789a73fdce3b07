#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "src/arview/ARCameraImageContainer.h"
#include "tests/src/arview/SimWorld.h"

using namespace quillora;

using namespace engine;

namespace {

// Sensor frames the test controls: top row red, bottom row blue, left column green; or no frame at all.
struct ScriptedSource : sim::ICameraImageSource {
  struct Script {
    int width = 8, height = 6;
    bool fail = false;
  };
  explicit ScriptedSource(std::shared_ptr<Script> s) : script(std::move(s)) {}
  bool Render(const sim::WorldScene&, const sim::SimCamera&, sim::CameraImageFrame& out) override {
    if (script->fail) return false;
    out.width = script->width;
    out.height = script->height;
    out.rgba.assign(static_cast<size_t>(out.width * out.height * 4), 128);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        uint8_t* p = &out.rgba[static_cast<size_t>((y * out.width + x) * 4)];
        if (y == 0) p[0] = 255, p[1] = 0, p[2] = 0;
        if (y == out.height - 1) p[0] = 0, p[1] = 0, p[2] = 255;
        if (x == 0) p[1] = 255;
        p[3] = 255;
      }
    return true;
  }
  std::shared_ptr<Script> script;
};

class CameraImageContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = StartSimWorld();
    device->SetCameraImageSource(std::make_unique<ScriptedSource>(script));
    GameObject* go = GameObject::Create("AR camera");
    session = go->AddComponent<ARSession>();
    go->AddComponent<ARCameraManager>();
    container = go->AddComponent<ARCameraImageContainer>();
    container->outputTarget = [this](const std::shared_ptr<Texture2D>& t) {
      ++conversions;
      shown = t;
    };
  }
  void TearDown() override { PlayerLoop::Reset(); }

  std::shared_ptr<sim::ARSimulator> device;
  std::shared_ptr<ScriptedSource::Script> script = std::make_shared<ScriptedSource::Script>();
  ARSession* session = nullptr;
  ARCameraImageContainer* container = nullptr;
  int conversions = 0;
  std::shared_ptr<Texture2D> shown;
};

TEST_F(CameraImageContainerTest, OneConversionPerFrameSharedByEveryCallerShownUpright) {
  ASSERT_NE(container->arCameraManager(), nullptr);
  auto first = container->GetCameraImage(TextureFormat::RGB24);  // before any frame: the first call acquires
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), first);
  EXPECT_EQ(conversions, 1);
  EXPECT_EQ(shown, first);

  EXPECT_EQ(first->width(), 8);
  EXPECT_EQ(first->height(), 6);
  EXPECT_EQ(first->format(), TextureFormat::RGB24);
  EXPECT_EQ(first->mipmapCount(), 1);
  // Row 0 of the texture is its bottom row: the picture's last row. Columns keep their order.
  Color32 bottomRight = first->GetPixels32()[7];
  Color32 topRight = first->GetPixels32()[5 * 8 + 7];
  Color32 left = first->GetPixels32()[2 * 8];
  EXPECT_EQ(bottomRight.b, 255);
  EXPECT_EQ(bottomRight.r, 0);
  EXPECT_EQ(topRight.r, 255);
  EXPECT_EQ(topRight.b, 0);
  EXPECT_EQ(left.g, 255);

  PlayerLoop::Step();
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), first);  // same size and format: reused
  EXPECT_EQ(conversions, 2);
}

TEST_F(CameraImageContainerTest, AFailedAcquireGivesNoneForTheRestOfTheFrame) {
  PlayerLoop::Step();
  ASSERT_NE(container->GetCameraImage(TextureFormat::RGB24), nullptr);
  script->fail = true;
  PlayerLoop::Step();
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), nullptr);
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), nullptr);  // not the older frame
  script->fail = false;
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), nullptr);  // no second try in this frame
  PlayerLoop::Step();
  EXPECT_NE(container->GetCameraImage(TextureFormat::RGB24), nullptr);
  EXPECT_EQ(conversions, 2);
}

TEST_F(CameraImageContainerTest, NoCameraMeansNone) {
  session->setEnabled(false);  // AR not running: no camera subsystem
  PlayerLoop::Step();
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), nullptr);
  EXPECT_EQ(container->lastAcquireTime(), Time::frameCount());  // the attempt counts for this frame

  GameObject* bare = GameObject::Create("no camera manager");
  auto* lonely = bare->AddComponent<ARCameraImageContainer>();
  EXPECT_EQ(lonely->GetCameraImage(TextureFormat::RGB24), nullptr);
  EXPECT_EQ(conversions, 0);
}

TEST_F(CameraImageContainerTest, AFailedConversionKeepsNoNewTextureAndGivesNoneAfterwards) {
  PlayerLoop::Step();
  auto held = container->GetCameraImage(TextureFormat::RGB24);
  ASSERT_NE(held, nullptr);

  PlayerLoop::Step();
  // Float output cannot be made from a colour picture: the conversion throws after the image is released.
  EXPECT_THROW(container->GetCameraImage(TextureFormat::RFloat), std::invalid_argument);
  EXPECT_EQ(container->cameraImageTexture(), held);  // the texture made for the failed attempt is not kept
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RFloat), nullptr);
  EXPECT_EQ(conversions, 1);

  // Another format is another attempt in the same frame; the held texture serves it again.
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24), held);
  EXPECT_EQ(conversions, 2);
}

TEST_F(CameraImageContainerTest, ANewSizeOrFormatReplacesTheTextureAndFreesTheOldOne) {
  std::weak_ptr<Texture2D> old = container->GetCameraImage(TextureFormat::RGB24);
  shown.reset();
  ASSERT_FALSE(old.expired());

  script->width = 10;
  script->height = 4;
  PlayerLoop::Step();
  auto bigger = container->GetCameraImage(TextureFormat::RGB24);
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(bigger->width(), 10);
  EXPECT_EQ(bigger->height(), 4);
  EXPECT_TRUE(old.expired());

  // Two formats alternating in one frame: every call converts again into a texture of its format.
  auto rgba = container->GetCameraImage(TextureFormat::RGBA32);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->format(), TextureFormat::RGBA32);
  EXPECT_EQ(container->GetCameraImage(TextureFormat::RGB24)->format(), TextureFormat::RGB24);
  EXPECT_EQ(conversions, 4);
}

TEST_F(CameraImageContainerTest, WithoutAPreviewNothingFails) {
  container->outputTarget = nullptr;
  PlayerLoop::Step();
  EXPECT_NE(container->GetCameraImage(TextureFormat::RGB24), nullptr);
}

}  // namespace
