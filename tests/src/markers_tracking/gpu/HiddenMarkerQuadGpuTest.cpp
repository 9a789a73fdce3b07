/*
 * Renders a marker quad over a green quad into a small off-screen target and reads the pixels
 * back. SetUp builds the scene once, Render draws a frame and copies the target to memory, and At
 * picks a single pixel from that copy. The test compares the centre, where the marker lies, with a
 * corner, where just the green quad is seen, before and after Hide.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "src/markers/CharacterMarkerImageManager.h"
#include "src/markers/ShowHideTexture.h"

using namespace quillora;

using namespace engine;

namespace {

constexpr int kSize = 64;

// A camera 1 m above the marker quad looking straight down at it, with a larger green quad 0.5 m below it.
class HiddenMarkerQuadGpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerLoop::Reset();
    target = RenderTexture::Create(kSize, kSize);
    GameObject* eye = GameObject::Create("Camera");
    // A turn of 90 degrees about x points the camera straight down.
    eye->transform()->SetPositionAndRotation({0, 1, 0}, Quaternion::Euler(90, 0, 0));
    auto* camera = eye->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0, 0, 0, 1);
    camera->fieldOfView = 60;
    camera->setTargetTexture(target);

    std::vector<uint8_t> redPixels;
    for (int i = 0; i < 4; ++i) redPixels.insert(redPixels.end(), {255, 0, 0, 255});
    auto red = Texture2D::CreateFromRawData(2, 2, TextureFormat::RGBA32, false, std::move(redPixels));
    auto picture = Material::Create(Shader::Find("Unlit/Texture"));
    picture->SetTexture("_MainTex", red);
    GameObject* marker = CharacterMarkerImageManager::CreateImagePlane({0.4f, 0.4f}, picture);
    quad = marker->AddComponent<ShowHideTexture>();
    quad->setDepthOnlyMaterial(Material::Create(Shader::Find("Quillora/DepthOnly")));

    auto green = Material::Create(Shader::Find("Unlit/Color"));
    green->SetColor("_Color", Color(0, 1, 0, 1));
    GameObject* behind = CharacterMarkerImageManager::CreateImagePlane({2, 2}, green);
    behind->transform()->setPosition({0, -0.5f, 0});
  }
  void TearDown() override { PlayerLoop::Reset(); }

  std::vector<uint8_t> Render() {
    PlayerLoop::Step(1);
    auto out = Texture2D::Create(kSize, kSize, TextureFormat::RGBA32);
    RenderTexture::setActive(target);
    out->ReadPixels(Rect(0, 0, kSize, kSize), 0, 0);
    RenderTexture::setActive(nullptr);
    auto raw = std::as_const(*out).GetRawTextureData();
    return {raw.begin(), raw.end()};
  }
  static const uint8_t* At(const std::vector<uint8_t>& px, int x, int y) {
    // Rows follow one another with 4 bytes per pixel, so pixel (2, 2) starts at (2 * 64 + 2) * 4 =
    // 520.
    return &px[(static_cast<size_t>(y) * kSize + x) * 4];
  }

  std::shared_ptr<RenderTexture> target;
  ShowHideTexture* quad = nullptr;
};

}  // namespace

// Shown, the quad draws its picture over what lies behind it; hidden, it draws nothing of its own yet still
// hides the virtual content behind it, as the printed marker would.
TEST_F(HiddenMarkerQuadGpuTest, AHiddenQuadDrawsNothingButStillOccludes) {
  // With a 60 degree view the camera sees 0.577 m to each side at 1 m, so the 0.4 m marker reaches
  // about 11 of 32 pixels from the centre. At 1.5 m it sees 0.866 m to each side, so the 2 m green
  // quad fills the view, corner pixel included.
  std::vector<uint8_t> px = Render();
  const uint8_t* centre = At(px, kSize / 2, kSize / 2);
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 50);
  EXPECT_GT(At(px, 2, 2)[1], 200) << "the green quad around the marker";

  quad->Hide();
  px = Render();
  centre = At(px, kSize / 2, kSize / 2);
  // Black is the camera's clear colour: neither red nor green was drawn here, so the hidden quad
  // still wrote its depth.
  EXPECT_LT(centre[0], 30);
  EXPECT_LT(centre[1], 30) << "the content behind the hidden quad is occluded";
  EXPECT_GT(At(px, 2, 2)[1], 200);
}
