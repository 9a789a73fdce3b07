/*
 * Renders real frames on a headless GLES context and checks the pixels read back. The first
 * fixture draws one or two eye cameras side by side on the screen, over a magenta clear that shows
 * up wherever no eye has drawn; the second draws one eye into a small texture to test the camera
 * feed behind it. Shaders must be registered before materials look them up, and PlayerLoop steps
 * must run before pixels are read. Colours are chosen so that feed, eye background, near object
 * and untouched screen can't be confused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ar/ARCameraBackground.h"
#include "engine/ar/ARCameraManager.h"
#include "engine/ar/ARSession.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "src/arview/ARCameraBackgroundNotRequireARManager.h"
#include "src/arview/HMDCameraShader.h"
#include "src/arview/HMDModeManager.h"
#include "src/arview/LensDistortionShader.h"

using namespace quillora;

using namespace engine;

namespace {

// Each half is 320 x 320, so an eye's viewport is square and its horizontal and vertical scales
// are equal.
constexpr int kScreenW = 640, kScreenH = 320;

// Returns four bytes for each pixel, rows from the bottom up. A null target means the screen. The
// active target is put back to null afterwards, so the read does not redirect later drawing.
std::vector<uint8_t> ReadTarget(const std::shared_ptr<RenderTexture>& rt, int w, int h) {
  auto out = Texture2D::Create(w, h, TextureFormat::RGBA32);
  RenderTexture::setActive(rt);
  out->ReadPixels(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
  RenderTexture::setActive(nullptr);
  // Reads through a const reference to pick the read-only overload.
  auto raw = std::as_const(*out).GetRawTextureData();
  return {raw.begin(), raw.end()};
}

// With no matching pixel the centroid stays at 0, 0, so the callers check the count first.
struct Blob {
  int count = 0;
  float x = 0, y = 0;  // centroid, pixels from the bottom left
};

// Pixels that are clearly red, within [x0, x1).
Blob RedBlob(const std::vector<uint8_t>& px, int width, int height, int x0, int x1) {
  Blob b;
  for (int y = 0; y < height; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
      // The limits leave out the other colours in use: magenta has too much blue, and the floor's
      // brown, with red at 128, is too dark.
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        ++b.count;
        // Half a pixel is added to measure from pixel centres: a blob of columns 10 and 11 has its
        // centre at 11.0.
        b.x += x + 0.5f;
        b.y += y + 0.5f;
      }
    }
  if (b.count) {
    b.x /= b.count;
    b.y /= b.count;
  }
  return b;
}

// Ranges include the lower bound and exclude the upper one. A channel may differ by up to 7, which
// absorbs rounding such as a grey of 0.5 stored as 127 or 128.
int CountColour(const std::vector<uint8_t>& px, int width, int x0, int x1, int y0, int y1, uint8_t r, uint8_t g,
                uint8_t bl) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
      n += std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - bl) < 8;
    }
  return n;
}

// Eye cameras on a 640 x 320 screen at 200 dots per inch, which is about 81 mm by 41 mm. Tests
// create the head themselves, and must do so before Eye, which uses it as the parent.
class HMDEyeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fatal, as nothing below can draw without a context. When SetUp fails this way the test body
    // is skipped, but TearDown still runs.
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    Screen::Reset();
    Screen::SetSize(kScreenW, kScreenH);
    Screen::SetDpi(200);
    // The size is held in two places: Screen is what the placement reads and RenderDevice is what
    // gets drawn, so a change must be made to both.
    RenderDevice::SetScreenSize(kScreenW, kScreenH);
    ASSERT_TRUE(LensDistortion::RegisterLensDistortionShader());
  }
  void TearDown() override {
    PlayerLoop::Reset();
    // The drawing size outlives a test, so it is put back for whatever runs next.
    RenderDevice::SetScreenSize(640, 480);
  }

  // The camera that draws nothing but clears the screen (the AR camera in head-mounted mode).
  void ScreenClearer() {
    Camera* c = GameObject::Create("AR Camera")->AddComponent<Camera>();
    c->cullingMask = 0;
    // Draws ahead of the eyes, so its magenta lies underneath them and remains only where no eye
    // has painted.
    c->depth = -1;
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color(1, 0, 1, 1);
  }
  // The default distortion of 0 keeps the image a plain rectangle, which Expected relies on. The
  // eye's grey background marks its picture, as opposed to the black around it.
  HMDCameraShader* Eye(const char* name, float x, Rect viewport, float k1 = 0) {
    GameObject* go = GameObject::Create(name, head->transform());
    go->transform()->setLocalPosition({x, 0, 0});
    Camera* c = go->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
    c->nearClipPlane = 0.05f;
    c->fieldOfView = 60;
    c->rect = viewport;
    auto material = Material::Create(Shader::Find(LensDistortion::kShaderName));
    material->SetFloat("_k1", k1);
    return go->AddComponentWith<HMDCameraShader>([&](HMDCameraShader& e) {
      e.material = material;
      e.eyeScreenDistance = 0.03f;
    });
  }
  // A red square, `size` metres wide, facing the eyes at `z`.
  void NearObject(float z, float size) {
    GameObject* go = GameObject::Create("Near");
    go->transform()->setPosition({0, 0, z});
    auto mesh = Mesh::Create("square");
    float h = size / 2;
    mesh->SetVertices({{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}});
    // Lists both triangles in both windings, so the square is visible from either side whatever
    // face is culled.
    mesh->SetTriangles({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
    go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
    auto m = Material::Create(Shader::Find("Unlit/Color"));
    m->setColor(Color(1, 0, 0, 1));
    go->AddComponent<MeshRenderer>()->setSharedMaterial(m);
  }
  // Where the object at world (0, 0, z) lands on the screen for an eye, from its projection and "_Transform".
  static Vector2 Expected(HMDCameraShader* eye, float z, float halfOffset) {
    Matrix4x4 p = eye->GetComponent<Camera>()->projectionMatrix();
    Vector4 t = eye->material->GetVector(HMDCameraShader::ShaderPropTransform);
    // For the left eye the object lies to its right: with a 60 degree square view, 1.732 * 0.032 /
    // 0.3 = 0.185 of the half image. The right eye gets the same with the opposite sign.
    float ndcX = p.m00 * (0 - eye->eyePosition()) / z;
    float u = t.z + t.x * (0.5f + 0.5f * ndcX);
    float v = t.w + t.y * 0.5f;
    return {(halfOffset + u) * kScreenW / 2, v * kScreenH};
  }
  // Shares its name with the engine's Screen class. Screen:: still reaches the class, since name
  // lookup before the colons ignores functions.
  std::vector<uint8_t> Screen(int w = kScreenW, int h = kScreenH) { return ReadTarget(nullptr, w, h); }

  GameObject* head = nullptr;
};

TEST_F(HMDEyeViewTest, EachEyeDrawsOnlyItsHalfWithTheParallaxOfItsPosition) {
  head = GameObject::Create("Head");
  ScreenClearer();
  HMDCameraShader* left = Eye("Left", -0.032f, Rect(0, 0, 0.5f, 1));
  HMDCameraShader* right = Eye("Right", 0.032f, Rect(0.5f, 0, 0.5f, 1));
  NearObject(0.3f, 0.04f);

  // With one eye off, its half must keep the full magenta, 320 x 320 pixels. This catches an image
  // pass that writes over the whole screen and not just its own viewport.
  right->gameObject()->SetActive(false);
  PlayerLoop::Step(2);
  std::vector<uint8_t> px = Screen();
  const int half = kScreenW / 2;
  EXPECT_EQ(CountColour(px, kScreenW, half, kScreenW, 0, kScreenH, 255, 0, 255), half * kScreenH);  // untouched
  EXPECT_EQ(CountColour(px, kScreenW, 0, half, 0, kScreenH, 255, 0, 255), 0);
  EXPECT_GT(CountColour(px, kScreenW, 0, half, 0, kScreenH, 128, 128, 128), 1000);  // the eye's picture
  EXPECT_GT(CountColour(px, kScreenW, 0, half, 0, kScreenH, 0, 0, 0), 1000);        // black beside it

  right->gameObject()->SetActive(true);
  PlayerLoop::Step(2);
  px = Screen();
  EXPECT_EQ(CountColour(px, kScreenW, 0, kScreenW, 0, kScreenH, 255, 0, 255), 0);
  Blob l = RedBlob(px, kScreenW, kScreenH, 0, half);
  Blob r = RedBlob(px, kScreenW, kScreenH, half, kScreenW);
  // A blob of some size is needed, or the centroids below would be compared on stray pixels or on
  // none.
  ASSERT_GT(l.count, 100);
  ASSERT_GT(r.count, 100);
  Vector2 el = Expected(left, 0.3f, 0), er = Expected(right, 0.3f, 1);
  EXPECT_NEAR(l.x, el.x, 1.5f);
  EXPECT_NEAR(l.y, el.y, 1.5f);
  EXPECT_NEAR(r.x, er.x, 1.5f);
  EXPECT_NEAR(r.y, er.y, 1.5f);

  // The parallax: each eye sees the near object off its own image centre, towards the other eye.
  Vector4 tl = left->material->GetVector(HMDCameraShader::ShaderPropTransform);
  Vector4 tr = right->material->GetVector(HMDCameraShader::ShaderPropTransform);
  // The image centres in screen pixels, taken from the placement: left edge plus half the width,
  // times 320, and for the right eye shifted by one half.
  float leftCentre = (tl.z + tl.x / 2) * half, rightCentre = half + (tr.z + tr.x / 2) * half;
  // The left eye's object lies right of its image centre, the right eye's lies left of it. The
  // next check wants the two shifts equal, as the eyes are the same distance from the head.
  EXPECT_GT(l.x - leftCentre, 5.0f);
  EXPECT_LT(r.x - rightCentre, -5.0f);
  EXPECT_NEAR(l.x - leftCentre, rightCentre - r.x, 1.5f);
}

TEST_F(HMDEyeViewTest, AnEyeKeepsToItsHalfWhenTheScreenChangesSize) {
  head = GameObject::Create("Head");
  ScreenClearer();
  Eye("Left", -0.032f, Rect(0, 0, 0.5f, 1));
  // Both sizes change after the eye was created but before its first frame. Its viewport is a
  // fraction of the screen, so its half is now 400 pixels wide.
  RenderDevice::SetScreenSize(800, 400);
  Screen::SetSize(800, 400);
  PlayerLoop::Step();
  std::vector<uint8_t> px = Screen(800, 400);
  EXPECT_EQ(CountColour(px, 800, 400, 800, 0, 400, 255, 0, 255), 400 * 400);
  EXPECT_EQ(CountColour(px, 800, 0, 400, 0, 400, 255, 0, 255), 0);
  EXPECT_GT(CountColour(px, 800, 0, 400, 0, 400, 128, 128, 128), 1000);
}

// The head-mounted mode switched on as the menu does: the screen shows the feed twice, one lens image in each
// half, and camera mode gives the screen back to the AR camera.
TEST_F(HMDEyeViewTest, HeadMountedModeShowsTwoEyeImagesSideBySide) {
  auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
    "surfaces": [{"name": "floor", "size": [8, 8], "position": [0, 0, 0], "colour": "#806040"}],
    "device": {"screen": {"width": 640, "height": 320}, "orientation": [{"time": 0, "orientation": "LandscapeLeft"}],
               "camera": {"imageSize": [64, 48], "horizontalFov": 60}},
    "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]}]}
  })"));
  ARPlatform::Start(device);
  // Set again after the platform start, as the device brings a screen description of its own and
  // the layout depends on this density.
  Screen::SetDpi(200);
  // Has to precede the lookup of the background shader for the camera material below.
  ASSERT_TRUE(RegisterARBackgroundShader());
  GameObject* ar = GameObject::Create("AR");
  ar->AddComponent<ARSession>();
  auto* manager = ar->AddComponent<ARCameraManager>();
  manager->cameraMaterial = Material::Create(Shader::Find("Quillora/ARBackground"));
  head = GameObject::Create("Head");
  ScreenClearer();
  HMDCameraShader* eyes[2] = {Eye("Left", -0.032f, Rect(0, 0, 0.5f, 1), 0.257f),
                              Eye("Right", 0.032f, Rect(0.5f, 0, 0.5f, 1), 0.257f)};
  for (HMDCameraShader* e : eyes) {
    e->gameObject()->AddComponentWith<ARCameraBackgroundNotRequireARManager>(
        [&](ARCameraBackgroundNotRequireARManager& b) { b.m_CameraManager = manager; });
    // Both eyes begin inactive and wait for the mode switch, so the first step runs with the AR
    // camera alone.
    e->gameObject()->SetActive(false);
  }
  NearObject(0.3f, 0.04f);
  auto* mode = GameObject::Create("HMD")->AddComponentWith<HMDModeManager>([&](HMDModeManager& m) {
    m.arCameraObj = GameObject::Find("AR Camera");
    m.hmdLeftCameraObj = eyes[0]->gameObject();
    m.hmdRightCameraObj = eyes[1]->gameObject();
  });
  PlayerLoop::Step();
  mode->SetToHmdMode();
  PlayerLoop::Step(3);  // the eyes take the feed's projection, and the mode refreshes them a frame later

  std::vector<uint8_t> px = Screen();
  const int half = kScreenW / 2;
  EXPECT_EQ(CountColour(px, kScreenW, 0, kScreenW, 0, kScreenH, 255, 0, 255), 0);
  int floor[2], box[2][4];
  for (int k = 0; k < 2; ++k) {
    // The image's centre shows the floor, the half's far corner is outside the bent image.
    Vector4 t = eyes[k]->material->GetVector(HMDCameraShader::ShaderPropTransform);
    int cx = static_cast<int>(k * half + (t.z + t.x / 2) * half), cy = static_cast<int>((t.w + t.y / 2) * kScreenH);
    // A 4 x 4 patch around the image centre, so 16 pixels must show the floor's colour. The camera
    // looks straight down at a floor that fills its view.
    EXPECT_EQ(CountColour(px, kScreenW, cx - 2, cx + 2, cy - 2, cy + 2, 0x80, 0x60, 0x40), 16) << k;
    // The left half is tested in the screen's bottom left corner, the right half from column 636
    // in the bottom right one.
    int far = k == 0 ? 0 : kScreenW - 4;
    EXPECT_EQ(CountColour(px, kScreenW, far, far + 4, 0, 4, 0, 0, 0), 16) << k;
    // Not one grey pixel may remain: the feed has to cover the eye's own background completely.
    EXPECT_EQ(CountColour(px, kScreenW, k * half, (k + 1) * half, 0, kScreenH, 128, 128, 128), 0) << k;
    floor[k] = CountColour(px, kScreenW, k * half, (k + 1) * half, 0, kScreenH, 0x80, 0x60, 0x40);
    int* b = box[k];
    // The box holds the least x and y, then the greatest, counted from the half's left edge. It
    // starts inside out, so the first bright pixel sets all four.
    b[0] = kScreenW, b[1] = kScreenH, b[2] = -1, b[3] = -1;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = k * half; x < (k + 1) * half; ++x) {
        const uint8_t* p = px.data() + (static_cast<size_t>(y) * kScreenW + x) * 4;
        // Near-black pixels count as outside the image; 24 is the sum over the three channels.
        if (p[0] + p[1] + p[2] < 24) continue;
        b[0] = std::min(b[0], x - k * half), b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x - k * half), b[3] = std::max(b[3], y);
      }
  }
  // Two images of one size, mirrored about the screen's centre line as the eyes are about the head.
  EXPECT_GT(floor[0], half * kScreenH / 4);
  EXPECT_NEAR(floor[0], floor[1], floor[0] / 20);
  EXPECT_NEAR(box[0][2] - box[0][0], box[1][2] - box[1][0], 2);
  EXPECT_NEAR(box[0][3] - box[0][1], box[1][3] - box[1][1], 2);
  // Mirroring turns the right image's last column into the left image's first: if the right one
  // ends at 309, the left one starts at 319 - 309 = 10.
  EXPECT_NEAR(box[0][0], half - 1 - box[1][2], 2);
  // Each eye's own picture: the near square in both, off each image's centre towards the other eye.
  Blob l = RedBlob(px, kScreenW, kScreenH, 0, half), r = RedBlob(px, kScreenW, kScreenH, half, kScreenW);
  ASSERT_GT(l.count, 50);
  EXPECT_NEAR(l.count, r.count, l.count / 10);
  // Mirrored about the middle as well: a blob at 200 on the left belongs to one at 440 on the
  // right.
  EXPECT_NEAR(l.x, kScreenW - r.x, 1.5f);
  EXPECT_NEAR(l.y, r.y, 1.5f);
  EXPECT_GT(l.x, (box[0][0] + box[0][2]) / 2.0f + 3);

  mode->SetToCameraMode();
  PlayerLoop::Step();
  px = Screen();
  // The whole screen is magenta again, so neither eye draws any more and the AR camera clears it
  // alone.
  EXPECT_EQ(CountColour(px, kScreenW, 0, kScreenW, 0, kScreenH, 255, 0, 255), kScreenW * kScreenH);
}

// ---- the camera feed behind an eye

class EyeBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    Screen::Reset();
    device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
      "surfaces": [{"name": "floor", "size": [8, 8], "position": [0, 0, 0], "colour": "#806040"}],
      "device": {"screen": {"width": 640, "height": 320}, "orientation": [{"time": 0, "orientation": "LandscapeLeft"}],
                 "camera": {"imageSize": [64, 48], "horizontalFov": 60}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]}]}
    })"));
    ARPlatform::Start(device);
    GameObject* ar = GameObject::Create("AR");
    ar->AddComponent<ARSession>();
    cameraManager = ar->AddComponent<ARCameraManager>();
    // Registered first, because the custom material below looks the shader up by name.
    ASSERT_TRUE(RegisterARBackgroundShader());
    GameObject* go = GameObject::Create("Left eye");
    eye = go->AddComponent<Camera>();
    eye->clearFlags = CameraClearFlags::SolidColor;
    eye->backgroundColor = Color(0, 0, 1, 1);
    eye->fieldOfView = 33;
    target = RenderTexture::Create(32, 32, 24);
    eye->setTargetTexture(target);
    background =
        go->AddComponentWith<ARCameraBackgroundNotRequireARManager>([&](ARCameraBackgroundNotRequireARManager& b) {
          b.m_CameraManager = cameraManager;
          b.m_UseCustomMaterial = true;
          b.m_CustomMaterial = Material::Create(Shader::Find("Quillora/ARBackground"));
        });
  }
  void TearDown() override { PlayerLoop::Reset(); }

  std::shared_ptr<sim::ARSimulator> device;
  ARCameraManager* cameraManager = nullptr;
  Camera* eye = nullptr;
  std::shared_ptr<RenderTexture> target;
  ARCameraBackgroundNotRequireARManager* background = nullptr;
};

TEST_F(EyeBackgroundTest, FramesWithAPictureDrawTheFeedBehindTheEye) {
  std::optional<Matrix4x4> projection;
  // Keeps the projection of the latest frame, to compare with what the background has put on the
  // eye.
  cameraManager->frameReceived += [&](const ARCameraFrameEventArgs& a) { projection = a.projectionMatrix; };
  PlayerLoop::Step(2);
  ASSERT_TRUE(background->backgroundRenderingEnabled());
  // The feed paints the whole background, so the camera must stop clearing, or it could wipe the
  // feed away.
  EXPECT_EQ(eye->clearFlags, CameraClearFlags::Nothing);
  ASSERT_TRUE(background->commandBuffer());
  EXPECT_EQ(background->commandBuffer()->name, ARCameraBackgroundNotRequireARManager::kPassName);
  // The same pass is attached at two events, the start of opaque drawing for the forward path and
  // of the G-buffer for the deferred path, so that the feed lies behind the scene in either.
  EXPECT_EQ(eye->GetCommandBuffers(CameraEvent::BeforeForwardOpaque).size(), 1u);
  EXPECT_EQ(eye->GetCommandBuffers(CameraEvent::BeforeGBuffer).size(), 1u);
  ASSERT_TRUE(projection);
  EXPECT_FLOAT_EQ(eye->projectionMatrix().m11, projection->m11);
  // The vertical scale is 1 / tan(half the angle), so the angle in degrees is atan(1 / m11) times
  // 2 * 180 / pi = 114.59. A scale of 1 would give 90 degrees.
  EXPECT_NEAR(eye->fieldOfView, std::atan(1 / projection->m11) * 114.59156f, 1e-3f);

  // The floor's colour fills the eye's picture.
  auto px = ReadTarget(target, 32, 32);
  // All 1024 pixels must match, so the feed has to reach the edges of the target.
  EXPECT_EQ(CountColour(px, 32, 0, 32, 0, 32, 0x80, 0x60, 0x40), 32 * 32);

  // Frames without a picture stop the drawing and give the camera its clearing back; their projection still
  // applies.
  device->SetCameraImageSource(nullptr);
  PlayerLoop::Step();
  EXPECT_FALSE(background->backgroundRenderingEnabled());
  EXPECT_EQ(eye->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_NEAR(eye->fieldOfView, std::atan(1 / projection->m11) * 114.59156f, 1e-3f);
  EXPECT_TRUE(eye->GetCommandBuffers(CameraEvent::BeforeForwardOpaque).empty());
  EXPECT_TRUE(eye->GetCommandBuffers(CameraEvent::BeforeGBuffer).empty());
  // Draws one more frame after the buffers are confirmed gone, so the pixels read next come from a
  // camera that clears for itself.
  PlayerLoop::Step();
  px = ReadTarget(target, 32, 32);
  EXPECT_EQ(CountColour(px, 32, 0, 32, 0, 32, 0, 0, 255), 32 * 32);
}

TEST_F(EyeBackgroundTest, FramesWithoutAPictureNeverStartTheBackground) {
  device->SetCameraImageSource(nullptr);
  PlayerLoop::Step(3);
  EXPECT_FALSE(background->backgroundRenderingEnabled());
  EXPECT_EQ(eye->clearFlags, CameraClearFlags::SolidColor);
  // The command buffer is made on demand, so with no picture there must be none, and the camera's
  // clearing must be left as it was set up.
  EXPECT_FALSE(background->commandBuffer());
}

TEST_F(EyeBackgroundTest, DisablingDropsTheFramesProjection) {
  PlayerLoop::Step(2);
  ASSERT_TRUE(background->backgroundRenderingEnabled());
  // Takes effect within the call: clear flags, field of view and projection are checked before
  // another frame runs.
  background->setEnabled(false);
  EXPECT_EQ(eye->clearFlags, CameraClearFlags::SolidColor);
  EXPECT_FLOAT_EQ(eye->fieldOfView, 33);
  // Back to the camera's own projection: its field of view decides again.
  EXPECT_NEAR(eye->projectionMatrix().m11, 1 / std::tan(33 * 3.14159265f / 360), 1e-4f);
  int frames = 0;
  cameraManager->frameReceived += [&](const ARCameraFrameEventArgs&) { ++frames; };
  PlayerLoop::Step();
  // Proves that a frame was sent in this step, so the background staying off means it ignored the
  // frame, not that there was none.
  EXPECT_EQ(frames, 1);
  EXPECT_FALSE(background->backgroundRenderingEnabled());  // no longer listening
}

}  // namespace
