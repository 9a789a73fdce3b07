#include <gtest/gtest.h>

#include "engine/ar/ARPlaneManager.h"
#include "engine/ar/ARRaycastManager.h"
#include "engine/core/Scene.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/qr/QrReader.h"
#include "engine/qr/QrWriter.h"
#include "src/markers/GetCameraImage.h"
#include "src/markers/HitTest.h"
#include "tests/src/markers_tracking/TrackingFixture.h"

using namespace quillora;

using namespace engine;
using namespace tracking_test;

namespace {

class ExperimentsTest : public TrackerScene {
 protected:
  void TearDown() override {
    Input::Reset();
    TrackerScene::TearDown();
  }

  // Frames until the experiment has drawn the code again (bounded).
  bool Redrawn(GetCameraImage* g) {
    for (int i = 0; i < 100 && !g->qrCodeOutputTexture; ++i) {
      Frame();
      TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(20));
    }
    return g->qrCodeOutputTexture != nullptr;
  }

  // The redrawn symbol read back: 256 × 256, the code upright (texture rows bottom first).
  static std::string ReadOutput(const Texture2D& t) {
    EXPECT_EQ(t.width(), GetCameraImage::kOutputSide);
    EXPECT_EQ(t.height(), GetCameraImage::kOutputSide);
    // A quiet zone around it, as a reader needs.
    const int side = t.width(), padded = side + 64;
    std::vector<uint8_t> grey(static_cast<size_t>(padded) * padded, 255);
    std::span<const uint8_t> raw = t.GetRawTextureData();
    for (int row = 0; row < side; ++row)
      for (int x = 0; x < side; ++x)
        grey[static_cast<size_t>(row + 32) * padded + static_cast<size_t>(x + 32)] =
            raw[(static_cast<size_t>(row) * side + static_cast<size_t>(x)) * 4];
    auto found = qr::QrReader::Read({grey, padded, padded, qr::PixelLayout::Grey, 0, true});
    return found.size() == 1 ? found[0].text : std::string();
  }
};

}  // namespace

// From the simulated camera: the picture is converted once at its size with the columns reversed, the code in it
// is read and drawn again over 256 × 256 pixels.
TEST_F(ExperimentsTest, GetCameraImageReadsTheCodeInTheCameraPictureAndDrawsItAgain) {
  const std::string text = "https://example.test/exp.glb";
  Build(FloorWorld(QrPrint("a", 0, 0, 0.10f, text)));
  tracker->setEnabled(false);
  auto* g = GameObject::Create("GetCameraImage")->AddComponentWith<GetCameraImage>([&](GetCameraImage& c) {
    c.arCameraManager = engine::FindObjectOfType<ARCameraManager>();
    c.rawImage = GameObject::Create("preview")->AddComponent<RawImage>();
  });
  RunUntil(0.5f);
  ASSERT_TRUE(Redrawn(g));
  ASSERT_NE(g->cameraImageTexture, nullptr);
  EXPECT_EQ(g->cameraImageTexture->width(), 800);
  EXPECT_EQ(g->cameraImageTexture->height(), 600);
  EXPECT_EQ(g->cameraImageTexture->format(), TextureFormat::RGBA32);
  EXPECT_EQ(g->rawImage->texture(), g->cameraImageTexture);
  EXPECT_EQ(ReadOutput(*g->qrCodeOutputTexture), text);
  const Texture2D* first = g->cameraImageTexture.get();
  RunUntil(1.0f);
  EXPECT_EQ(g->cameraImageTexture.get(), first) << "made once, never replaced";
}

// Without a camera it reads its test picture instead.
TEST_F(ExperimentsTest, GetCameraImageFallsBackToItsTestPicture) {
  Build(FloorWorld(""));
  tracker->setEnabled(false);
  qr::QrGreyImage print = qr::QrWriter::Render(qr::QrWriter::Encode("https://example.test/debug.glb"), 4, 4);
  std::vector<uint8_t> rgba(print.pixels.size() * 4, 255);
  for (size_t i = 0; i < print.pixels.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = print.pixels[i];
  auto* g = GameObject::Create("GetCameraImage")->AddComponentWith<GetCameraImage>([&](GetCameraImage& c) {
    c.debugTexture =
        Texture2D::CreateFromRawData(print.width, print.height, TextureFormat::RGBA32, false, std::move(rgba));
    c.qrCodeImage = GameObject::Create("symbol")->AddComponent<RawImage>();
  });
  ASSERT_TRUE(Redrawn(g));
  EXPECT_EQ(g->cameraImageTexture, nullptr);
  EXPECT_EQ(g->qrCodeImage->texture(), g->qrCodeOutputTexture);
  EXPECT_EQ(ReadOutput(*g->qrCodeOutputTexture), "https://example.test/debug.glb");
}

// A touch on the detected floor is raycast against every kind of trackable; without a touch nothing is cast.
TEST_F(ExperimentsTest, HitTestRaycastsTheFirstTouch) {
  Build(FloorWorld(""));
  tracker->setEnabled(false);
  origin->AddComponent<ARPlaneManager>();
  auto* raycaster = origin->AddComponent<ARRaycastManager>();
  auto* hitTest =
      GameObject::Create("HitTest")->AddComponentWith<HitTest>([&](HitTest& h) { h.arRaycastManager = raycaster; });
  RunUntil(3.0f);
  EXPECT_EQ(hitTest->walkedHits(), 0);
  const Vector2 centre(Screen::width() * 0.5f, Screen::height() * 0.5f);
  std::vector<ARRaycastHit> expected;
  ASSERT_TRUE(raycaster->Raycast(centre, expected)) << "the floor should be a plane by now";
  Input::FeedTouchDown(0, centre);
  Input::BeginFrame();
  PlayerLoop::Step(1, 0.1f);
  EXPECT_EQ(hitTest->walkedHits(), static_cast<int>(expected.size()));
}
