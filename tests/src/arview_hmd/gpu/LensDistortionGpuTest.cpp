#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "src/arview/LensDistortionShader.h"

using namespace engine;

namespace {

// 250 x 125 (the aspect 2 keeps the two axes apart): red holds x, green y, blue is always full, so black means
// "outside the picture".
constexpr int kW = 250, kH = 125;

std::shared_ptr<Texture2D> CoordinatePicture() {
  auto t = Texture2D::Create(kW, kH, TextureFormat::RGBA32);
  t->setWrapMode(TextureWrapMode::Clamp);
  std::span<uint8_t> raw = t->GetRawTextureData();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = raw.data() + (static_cast<size_t>(y) * kW + x) * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 255;
      p[3] = 255;
    }
  t->Apply(false);
  return t;
}

class LensDistortionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RenderDevice::EnsureContext()) << "no headless GLES context";
    PlayerLoop::Reset();
    ASSERT_TRUE(LensDistortion::RegisterLensDistortionShader());
    material = Material::Create(Shader::Find(LensDistortion::kShaderName));
    picture = CoordinatePicture();
    target = RenderTexture::Create(kW, kH, 0);
  }
  void TearDown() override {
    RenderTexture::setActive(nullptr);
    PlayerLoop::Reset();
  }

  std::vector<uint8_t> Draw(const Vector4& transform, float k1, float k2) {
    material->SetVector("_Transform", transform);
    material->SetFloat("_k1", k1);
    material->SetFloat("_k2", k2);
    Graphics::Blit(picture, target, material);
    auto out = Texture2D::Create(kW, kH, TextureFormat::RGBA32);
    RenderTexture::setActive(target);
    out->ReadPixels(Rect(0, 0, kW, kH), 0, 0);
    RenderTexture::setActive(nullptr);
    auto raw = std::as_const(*out).GetRawTextureData();
    return {raw.begin(), raw.end()};
  }
  static const uint8_t* At(const std::vector<uint8_t>& px, int x, int y) {
    return px.data() + (static_cast<size_t>(y) * kW + x) * 4;
  }

  std::shared_ptr<Material> material;
  std::shared_ptr<Texture2D> picture;
  std::shared_ptr<RenderTexture> target;
};

TEST_F(LensDistortionTest, ZeroCoefficientsLeaveThePictureAsItIs) {
  auto px = Draw({1, 1, 0, 0}, 0, 0);
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = At(px, x, y);
      wrong += p[0] != x || p[1] != y || p[2] != 255;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(LensDistortionTest, TransformPlacesThePictureAndBlacksOutTheRest) {
  // Half the size, its bottom-left corner at a quarter of each side.
  auto px = Draw({0.5f, 0.5f, 0.25f, 0.25f}, 0, 0);
  EXPECT_EQ(At(px, 10, 10)[2], 0);  // outside: black
  EXPECT_EQ(At(px, kW - 10, kH - 10)[2], 0);
  const uint8_t* centre = At(px, kW / 2, kH / 2);  // the picture's middle
  EXPECT_EQ(centre[2], 255);
  EXPECT_NEAR(centre[0], kW / 2, 2);
  EXPECT_NEAR(centre[1], kH / 2, 2);
  const uint8_t* corner = At(px, kW / 4 + 1, kH / 4 + 1);  // near the picture's bottom-left corner
  EXPECT_EQ(corner[2], 255);
  EXPECT_LE(corner[0], 4);
  EXPECT_LE(corner[1], 4);
}

TEST_F(LensDistortionTest, OffCentrePointsShowThePictureWhereTheFormulaSends) {
  // Offsets p in half picture heights (x also, the picture being twice as wide as high); the output at p shows
  // the picture at p * (1 + k1 r^2 + k2 r^4).
  struct Case {
    float k1, k2, px, py;
  } cases[] = {{0.25f, 0, 0.8f, 0},       {0.25f, 0, 0, 0.6f},     {0.25f, 0, -1.2f, 0.3f},
               {0.4f, 0.1f, 0.9f, -0.5f}, {-0.15f, 0, 1.5f, 0.7f}, {0.25f, 0, 0.02f, 0.01f}};
  const float unitX = 2.0f * kW / kH, unitY = 2.0f;
  for (const Case& c : cases) {
    auto px = Draw({1, 1, 0, 0}, c.k1, c.k2);
    // The output pixel nearest to p, and the exact offset of its centre.
    int ox = static_cast<int>(std::lround((c.px / unitX + 0.5f) * kW - 0.5f));
    int oy = static_cast<int>(std::lround((c.py / unitY + 0.5f) * kH - 0.5f));
    float qx = ((ox + 0.5f) / kW - 0.5f) * unitX, qy = ((oy + 0.5f) / kH - 0.5f) * unitY;
    float r2 = qx * qx + qy * qy;
    float s = 1 + c.k1 * r2 + c.k2 * r2 * r2;
    float sx = (qx * s / unitX + 0.5f) * kW - 0.5f, sy = (qy * s / unitY + 0.5f) * kH - 0.5f;
    const uint8_t* p = At(px, ox, oy);
    ASSERT_EQ(p[2], 255) << "k1 " << c.k1 << " p " << c.px << "," << c.py;
    EXPECT_NEAR(p[0], sx, 1.0f) << "k1 " << c.k1 << " p " << c.px << "," << c.py;
    EXPECT_NEAR(p[1], sy, 1.0f) << "k1 " << c.k1 << " p " << c.px << "," << c.py;
    if (c.k1 > 0 && r2 > 0.1f) {
      EXPECT_GT(std::abs(sx - ox) + std::abs(sy - oy), 2.0f);  // it did move
    }
  }
}

TEST_F(LensDistortionTest, StrongBarrelPullsTheEdgesInAndLeavesBlackCorners) {
  auto px = Draw({1, 1, 0, 0}, 0.5f, 0);
  EXPECT_EQ(At(px, 0, 0)[2], 0);  // the corner would sample far outside the picture
  EXPECT_EQ(At(px, kW - 1, kH - 1)[2], 0);
  const uint8_t* centre = At(px, kW / 2, kH / 2);
  EXPECT_NEAR(centre[0], kW / 2, 1);
  EXPECT_NEAR(centre[1], kH / 2, 1);
}

}  // namespace
