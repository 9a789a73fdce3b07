#include <gtest/gtest.h>

#include <sstream>

#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARPoseDriver.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "src/arview/ARCameraImageContainer.h"
#include "src/markers/QRCodeDecoder.h"
#include "src/markers/QRCodePositioner.h"
#include "tests/src/markers/MarkersTestSupport.h"

using namespace quillora;

using namespace engine;
using markerstest::PumpUntilDone;

namespace {

// A 15 cm code on the floor, seen by a portrait phone from six places around it, each held for a second.
std::string World() {
  const float places[][3] = {{0, 0.45f, -0.25f},  {0.25f, 0.45f, -0.1f}, {-0.25f, 0.4f, -0.1f},
                             {0.12f, 0.5f, 0.2f}, {-0.15f, 0.42f, 0.2f}, {0.02f, 0.55f, 0.02f}};
  std::ostringstream w;
  w << R"({
    "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#707070"}],
    "prints": [{"name": "code", "kind": "qr", "surface": "floor", "position": [0, 0], "rotation": 10, "width": 0.15,
                "text": "https://example.test/measured.glb", "margin": 4}],
    "device": {"screen": {"width": 720, "height": 1280}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [1280, 960], "horizontalFov": 60}},
    "camera": {"waypoints": [)";
  for (int i = 0; i < 6; ++i) {
    for (float dt : {0.0f, 0.9f}) {
      if (i || dt > 0) w << ",";
      w << R"({"time": )" << i + dt << R"(, "position": [)" << places[i][0] << "," << places[i][1] << ","
        << places[i][2] << R"(], "lookAt": [0, 0, 0]})";
    }
  }
  w << "]}}";
  return w.str();
}

}  // namespace

// Real rendered camera pictures, the engine camera's pose and projection: the printed code's finder centres
// are triangulated and its printed size comes out as the world made it.
TEST(SimTriangulationTest, FiveViewsOfAPrintedCodeGiveItsPrintedSize) {
  PlayerLoop::Reset();
  Screen::Reset();
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(World()));
  device->SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
  ARPlatform::Start(device);
  GameObject* origin = GameObject::Create("AR Session Origin");
  origin->AddComponent<ARSession>();
  GameObject* arCamera = GameObject::Create("AR Camera", origin->transform());
  Camera* camera = arCamera->AddComponent<Camera>();
  arCamera->AddComponent<ARPoseDriver>();
  arCamera->AddComponent<ARCameraManager>();
  auto* container = arCamera->AddComponent<ARCameraImageContainer>();

  QRCodeDecoder decoder;
  QRCodePositioner positioner;
  int version = 0;
  for (int view = 0; view < 6; ++view) {
    // Into the middle of the view's hold.
    while (Time::time() < view + 0.4f) PlayerLoop::Step(1, 1.0f / 30.0f);
    ASSERT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    auto texture = container->GetCameraImage(TextureFormat::RGB24);
    ASSERT_NE(texture, nullptr);
    // The pose and projection of this frame, read before decoding.
    const Matrix4x4 projection = camera->projectionMatrix();
    const Vector3 position = arCamera->transform()->position();
    const Quaternion rotation = arCamera->transform()->rotation();
    const Vector2 size(static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    auto decoded = decoder.DecodeQRCode(texture);
    ASSERT_TRUE(PumpUntilDone(decoded));
    auto results = decoded.GetResult();
    ASSERT_TRUE(results) << "view " << view;
    ASSERT_EQ(results->size(), 1u);
    EXPECT_FALSE((*results)[0].qrCodeContents.isMirrored);
    version = (*results)[0].qrCodeContents.qrCodeVerstion;
    positioner.Push(projection, (*results)[0].positions, position, rotation, size);
  }
  ASSERT_TRUE(positioner.canCalculate()) << positioner.finderPositionerBLLines().size() << " views accepted";
  auto estimate = positioner.EstimatePosition();
  ASSERT_TRUE(PumpUntilDone(estimate));
  auto position = estimate.GetResult();
  ASSERT_TRUE(position);
  // Centres of the outer finders lie 4V + 10 modules apart on a symbol 4V + 17 modules wide.
  const float expected = 0.15f * static_cast<float>(4 * version + 10) / static_cast<float>(4 * version + 17);
  EXPECT_NEAR(position->size(), expected, expected * 0.01f);
  EXPECT_NEAR(position->finderPosTL.y, 0.0f, 0.01f) << "on the floor";
  PlayerLoop::Reset();
}
