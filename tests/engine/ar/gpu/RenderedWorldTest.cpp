#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <qrcodegen/qrcodegen.hpp>

#include "engine/ar/ARCameraBackground.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/ARTrackedImageManager.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/RenderedCameraImageSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

using namespace engine;

namespace {

const char* kQrText = "http://127.0.0.1:8765/models/sample-prop.glb";

// A floor with three coloured squares round the centre (so a turned or mirrored picture shows), a QR print under the
// camera, a wall ahead. The camera looks straight down from 1.5 m; from t = 2 s it looks level at the wall.
std::string World(const std::string& camera = "") {
  return std::string(R"({
    "surfaces": [
      {"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#806040"},
      {"name": "q1", "size": [1, 1], "position": [0.75, 0.0005, 0.75], "colour": "#ff0000", "detectable": false},
      {"name": "q2", "size": [1, 1], "position": [-0.75, 0.0005, 0.75], "colour": "#00ff00", "detectable": false},
      {"name": "q3", "size": [1, 1], "position": [-0.75, 0.0005, -0.75], "colour": "#0000ff", "detectable": false},
      {"name": "wall", "size": [4, 3], "position": [0, 1.5, 2], "rotation": [-90, 0, 0], "colour": "#c0c0c0"}
    ],
    "prints": [{"name": "code", "kind": "qr", "surface": "floor", "position": [0, 0], "width": 0.3,
                "text": ")") +
         kQrText + R"(", "margin": 2}],
    "device": {"screen": {"width": 480, "height": 640}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [640, 480], "horizontalFov": 60}},
    "camera": {"waypoints": [)" +
         (camera.empty() ? R"({"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]})" : camera) + R"(]},
    "tracking": {"planeDelaySeconds": 0.5, "cellSeenSeconds": 0.2}
  })";
}

float Grey(const sim::CameraImageFrame& f, glm::vec2 p) {
  int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  const uint8_t* px = &f.rgba[(static_cast<size_t>(y) * f.width + x) * 4];
  return (px[0] + px[1] + px[2]) / (3.0f * 255.0f);
}

class RenderedWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    Screen::Reset();
  }
  void TearDown() override { PlayerLoop::Reset(); }
  std::shared_ptr<sim::ARSimulator> Device(const std::string& world) {
    auto d = std::make_shared<sim::ARSimulator>(sim::ParseWorld(world));
    d->SetCameraImageSource(std::make_unique<sim::RenderedCameraImageSource>());
    return d;
  }
};

TEST_F(RenderedWorldTest, LookingDownShowsTheFloorAndItsDepthAtTheCentre) {
  // Tilted so the centre ray meets the red square ahead: 1.5 m / cos(30 deg) along the ray.
  auto d = Device(World(R"({"time": 0, "position": [0.75, 1.5, 0], "rotation": [60, 0, 0]})"));
  d->Update(1.0f / 60.0f);
  auto frame = d->AcquireFrame();
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 640);
  ASSERT_EQ(frame->height, 480);
  ASSERT_EQ(frame->depth.size(), 640u * 480u);
  // What lies at the centre ray, by the world's own geometry.
  const sim::Ray ray = d->camera().ImageRay(320.0f, 240.0f);
  auto hit = d->scene().Raycast(ray, 100.0f);
  ASSERT_TRUE(hit);
  ASSERT_EQ(d->world().surfaces[static_cast<size_t>(hit->surface)].name, "q1");  // the red quarter ahead
  const uint8_t* px = &frame->rgba[(240u * 640u + 320u) * 4];
  EXPECT_GT(px[0], 240);
  EXPECT_LT(px[1], 15);
  // Depth is along the optical axis, not the ray: at the centre the two agree.
  const float axial = 1.5f / std::cos(glm::radians(30.0f));
  EXPECT_NEAR(frame->depth[240u * 640u + 320u], axial, 0.02f);
  // Off centre the axial depth of a floor point is its distance times the ray's cosine to the axis.
  const sim::Ray off = d->camera().ImageRay(100.5f, 400.5f);
  auto offHit = d->scene().Raycast(off, 100.0f);
  ASSERT_TRUE(offHit);
  float cosine = glm::dot(off.direction, d->camera().sensorRotation() * glm::vec3(0, 0, 1));
  EXPECT_NEAR(frame->depth[400u * 640u + 100u], offHit->distance * cosine, 0.02f);
}

TEST_F(RenderedWorldTest, SkyHasNoDepthAndFloorMatchesTheSoftwareSource) {
  auto d = Device(World(R"({"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]})"));
  d->Update(1.0f / 60.0f);
  auto rendered = d->AcquireFrame();
  ASSERT_TRUE(rendered);
  sim::SoftwareCameraImageSource software;
  sim::CameraImageFrame reference;
  ASSERT_TRUE(software.Render(d->scene(), d->camera(), reference));
  // Both sources show the same picture; edges may differ by a pixel's sampling.
  size_t differing = 0;
  for (size_t i = 0; i < reference.rgba.size(); i += 4) {
    int diff = std::abs(reference.rgba[i] - rendered->rgba[i]) +
               std::abs(reference.rgba[i + 1] - rendered->rgba[i + 1]) +
               std::abs(reference.rgba[i + 2] - rendered->rgba[i + 2]);
    if (diff > 30) ++differing;
  }
  EXPECT_LT(differing, reference.rgba.size() / 4 / 50) << "more than 2% of the pixels differ";

  // Level at the wall from inside the room at 1.9 m: the top of the picture sees past the wall's top edge.
  auto level = Device(World(R"({"time": 0, "position": [0, 1.5, 1.0], "rotation": [-40, 0, 0]})"));
  level->Update(1.0f / 60.0f);
  auto frame = level->AcquireFrame();
  ASSERT_TRUE(frame);
  int sky = -1;
  for (int v = 0; v < frame->height && sky < 0; ++v)
    for (int u = 0; u < frame->width; ++u)
      if (!level->scene().Raycast(level->camera().ImageRay(u + 0.5f, v + 0.5f), 20.0f)) {
        sky = v * frame->width + u;
        break;
      }
  ASSERT_GE(sky, 0) << "the test world shows no sky";
  EXPECT_EQ(frame->depth[static_cast<size_t>(sky)], 0.0f);
}

TEST_F(RenderedWorldTest, QrPrintModulesAreTheSymbolsModules) {
  auto d = Device(World());
  d->Update(1.0f / 60.0f);
  auto frame = d->AcquireFrame();
  ASSERT_TRUE(frame);
  auto code = qrcodegen::QrCode::encodeText(kQrText, qrcodegen::QrCode::Ecc::MEDIUM);
  const sim::PrintLayout& print = d->scene().prints()[0];
  const int n = code.getSize();
  ASSERT_EQ(print.modules, n);
  int wrong = 0;
  // Module centres, and the quiet zone's ring of modules around the symbol (must be light).
  for (int my = -2; my < n + 2; ++my)
    for (int mx = -2; mx < n + 2; ++mx) {
      glm::vec3 local(((mx + 0.5f) / n - 0.5f) * print.size.x, 0.0f, (0.5f - (my + 0.5f) / n) * print.size.y);
      auto px = d->camera().ProjectToImage(print.pose.position + print.pose.rotation * local);
      ASSERT_TRUE(px);
      bool dark = mx >= 0 && my >= 0 && mx < n && my < n && code.getModule(mx, my);
      float g = Grey(*frame, *px);
      if ((g < 0.5f) != dark) ++wrong;
      EXPECT_TRUE(g < 0.15f || g > 0.85f) << "module " << mx << "," << my << " is blurred: " << g;
    }
  EXPECT_EQ(wrong, 0);
}

// Grey pixels of the symbol as the system would draw it again; row 0 at the bottom.
std::vector<uint8_t> QrPixels(int scale, int& size) {
  auto code = qrcodegen::QrCode::encodeText(kQrText, qrcodegen::QrCode::Ecc::MEDIUM);
  size = code.getSize() * scale;
  std::vector<uint8_t> px(static_cast<size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      px[static_cast<size_t>((size - 1 - y) * size + x)] = code.getModule(x / scale, y / scale) ? 10 : 245;
  return px;
}

TEST_F(RenderedWorldTest, WrongLibraryWidthMisplacesTheRenderedPrint) {
  auto distance = [&](float libraryWidth) {
    PlayerLoop::Reset();
    auto d = Device(World());
    ARPlatform::Start(d);
    GameObject* go = GameObject::Create("AR");
    go->AddComponent<ARSession>();
    auto* images = go->AddComponent<ARTrackedImageManager>();
    auto library = images->CreateRuntimeLibrary();
    images->setReferenceLibrary(library);
    int size = 0;
    std::vector<uint8_t> px = QrPixels(4, size);
    library->ScheduleAddImageWithValidationJob(px, {size, size}, TextureFormat::R8, "QRCodeImage:test", libraryWidth);
    PlayerLoop::Step(10, 1.0f / 60.0f);
    auto tracked = images->trackables();
    if (tracked.size() != 1) {
      ADD_FAILURE() << "tracked " << tracked.size() << " images";
      return -1.0f;
    }
    return Vector3::Distance(tracked[0]->transform()->position(), {0, 1.5f, 0});
  };
  EXPECT_NEAR(distance(0.3f), 1.5f, 1e-3f);
  EXPECT_NEAR(distance(0.6f), 3.0f, 1e-3f);
  EXPECT_NEAR(distance(0.15f), 0.75f, 1e-3f);
}

TEST_F(RenderedWorldTest, PictureThatIsNotThePrintIsNotTracked) {
  auto d = Device(World());
  ARPlatform::Start(d);
  GameObject* go = GameObject::Create("AR");
  go->AddComponent<ARSession>();
  auto* images = go->AddComponent<ARTrackedImageManager>();
  auto library = images->CreateRuntimeLibrary();
  images->setReferenceLibrary(library);
  int size = 0;
  std::vector<uint8_t> px = QrPixels(4, size);
  for (int y = 0; y < size; ++y)  // the same symbol mirrored: same grey levels, other places
    for (int x = 0; x < size / 2; ++x)
      std::swap(px[static_cast<size_t>(y * size + x)], px[static_cast<size_t>(y * size + size - 1 - x)]);
  library->ScheduleAddImageWithValidationJob(px, {size, size}, TextureFormat::R8, "mirrored", 0.3f);
  PlayerLoop::Step(10, 1.0f / 60.0f);
  EXPECT_EQ(library->count(), 1);
  EXPECT_TRUE(images->trackables().empty());
}

TEST_F(RenderedWorldTest, BackgroundDrawsTheCameraImageCroppedToFill) {
  auto d = Device(World(R"({"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]})"));
  ARPlatform::Start(d);
  // The app's camera: a portrait target of another aspect than the device's screen.
  const int W = 300, H = 500;
  auto target = RenderTexture::Create(W, H, 24);
  GameObject* go = GameObject::Create("AR Camera");
  auto* cam = go->AddComponent<Camera>();
  cam->setTargetTexture(target);
  cam->clearFlags = CameraClearFlags::SolidColor;
  cam->backgroundColor = Color(1, 0, 1, 1);
  auto* background = go->AddComponent<ARCameraBackground>();
  ASSERT_TRUE(background->material());
  EXPECT_EQ(background->material()->shader()->name(), "Quillora/ARBackground");
  PlayerLoop::Step(1, 1.0f / 60.0f);
  ASSERT_TRUE(background->backgroundTexture);
  cam->Render();

  RenderTexture::setActive(target);
  auto shown = Texture2D::Create(W, H, TextureFormat::RGBA32);
  shown->ReadPixels(Rect(0, 0, W, H), 0, 0);
  RenderTexture::setActive(nullptr);
  auto frame = d->AcquireFrame();
  ASSERT_TRUE(frame);

  // Each screen point shows the image pixel the display maps it to (the same mapping touches use).
  sim::WorldDevice dev = d->world().device;
  dev.screenSize = {W, H};
  sim::SimCamera view(dev, d->camera().viewer(), d->camera().orientation());
  int checked = 0;
  for (float fy : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f})
    for (float fx : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
      glm::vec2 s(fx * W, fy * H);
      glm::vec2 img = view.ScreenToImage(s);
      ASSERT_TRUE(img.x >= 0 && img.y >= 0 && img.x < frame->width && img.y < frame->height) << "not filled";
      Color32 got(shown->GetPixel(static_cast<int>(s.x), static_cast<int>(s.y)));
      const uint8_t* want = &frame->rgba[(static_cast<size_t>(img.y) * frame->width + static_cast<size_t>(img.x)) * 4];
      // Skip points on an edge between colours.
      bool flat = true;
      for (int dy = -3; dy <= 3 && flat; dy += 3)
        for (int dx = -3; dx <= 3 && flat; dx += 3) {
          int x = std::clamp(static_cast<int>(img.x) + dx, 0, frame->width - 1),
              y = std::clamp(static_cast<int>(img.y) + dy, 0, frame->height - 1);
          const uint8_t* n = &frame->rgba[(static_cast<size_t>(y) * frame->width + x) * 4];
          flat = std::abs(n[0] - want[0]) + std::abs(n[1] - want[1]) + std::abs(n[2] - want[2]) < 12;
        }
      if (!flat) continue;
      ++checked;
      EXPECT_NEAR(got.r, want[0], 6) << "at " << s.x << "," << s.y;
      EXPECT_NEAR(got.g, want[1], 6) << "at " << s.x << "," << s.y;
      EXPECT_NEAR(got.b, want[2], 6) << "at " << s.x << "," << s.y;
    }
  EXPECT_GE(checked, 12);
  // The squares are where the room puts them: +X (red) lies on the screen's right when looking down with the
  // screen's up towards +Z.
  Color32 right(shown->GetPixel(W - 20, H - 40));
  EXPECT_GT(right.r, 200);
  EXPECT_LT(right.g, 40);
}

}  // namespace
