#include <gtest/gtest.h>
#include <stb_image.h>

#include "RenderTestUtil.h"
#include "engine/core/Debug.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Sprite.h"

namespace engine::test {
namespace {

std::shared_ptr<Texture2D> Pattern(int w, int h, TextureFormat f) {
  auto t = Texture2D::Create(w, h, f);
  auto raw = t->GetRawTextureData();
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>((i * 37 + 11) & 0xff);
  return t;
}

struct PngCase {
  TextureFormat format;
  int channels;
};

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, IsLosslessAndTopRowFirst) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto src = Pattern(7, 5, GetParam().format);
  std::vector<uint8_t> png = src->EncodeToPNG();
  ASSERT_FALSE(png.empty());

  // The file's first row is the texture's top row (row 0 of a texture is its bottom).
  int w = 0, h = 0, n = 0;
  stbi_uc* file = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(n, GetParam().channels);
  auto raw = src->GetRawTextureData();
  size_t row = static_cast<size_t>(w * n);
  EXPECT_TRUE(std::equal(file, file + row, raw.begin() + static_cast<std::ptrdiff_t>(row * (h - 1))));
  stbi_image_free(file);

  auto back = Texture2D::Create(1, 1);
  ASSERT_TRUE(back->LoadImage(png));
  EXPECT_EQ(back->width(), 7);
  EXPECT_EQ(back->height(), 5);
  EXPECT_EQ(back->format(), GetParam().format);
  auto got = back->GetRawTextureData();
  EXPECT_TRUE(std::equal(got.begin(), got.end(), raw.begin(), raw.end()));
}

INSTANTIATE_TEST_SUITE_P(Formats, PngRoundTrip,
                         ::testing::Values(PngCase{TextureFormat::RGBA32, 4}, PngCase{TextureFormat::RGB24, 3},
                                           PngCase{TextureFormat::R8, 1}));

TEST(Texture2DTest, RefusesZeroNegativeAndHugeSizes) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  int max = RenderDevice::MaxTextureSize();
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-3, 2}, {max + 1, 1}, {1, 1 << 30}}) {
    LogCapture log;
    auto t = Texture2D::Create(w, h);
    EXPECT_FALSE(t->valid()) << w << "x" << h;
    EXPECT_EQ(t->width(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "refused"), 1u) << w << "x" << h;
    t->SetPixel(0, 0, Color::red);  // harmless on an invalid texture
    t->Apply();
    EXPECT_EQ(t->NativeTexture(), 0u);
    LogCapture rtLog;
    auto rt = RenderTexture::Create(w, h);
    EXPECT_FALSE(rt->Create());
    EXPECT_EQ(rtLog.Count(LogLevel::Error, "refused"), 1u);
  }
}

TEST(Texture2DTest, FilteringAndWrapOnTheCpuCopy) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto t = Texture2D::Create(2, 1, TextureFormat::RGBA32);
  t->SetPixel(0, 0, Color(0, 0, 0, 1));
  t->SetPixel(1, 0, Color(1, 1, 1, 1));
  // Halfway between the two texel centres.
  EXPECT_NEAR(t->GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 0.01f);
  EXPECT_NEAR(t->GetPixelBilinear(0.25f, 0.5f).r, 0.0f, 0.01f);
  t->setWrapMode(TextureWrapMode::Repeat);
  EXPECT_NEAR(t->GetPixel(2, 0).r, 0.0f, 0.01f);  // wraps to x = 0
  EXPECT_NEAR(t->GetPixel(-1, 0).r, 1.0f, 0.01f);
  t->setWrapMode(TextureWrapMode::Clamp);
  EXPECT_NEAR(t->GetPixel(2, 0).r, 1.0f, 0.01f);
  EXPECT_NEAR(t->GetPixel(-1, 0).r, 0.0f, 0.01f);
}

TEST(Texture2DTest, FloatAndSwizzledFormatsKeepTheirValues) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto f = Texture2D::Create(1, 1, TextureFormat::RFloat);
  f->SetPixel(0, 0, Color(3.5f, 0, 0, 1));
  EXPECT_FLOAT_EQ(f->GetPixel(0, 0).r, 3.5f);
  auto argb = Texture2D::Create(1, 1, TextureFormat::ARGB32);
  argb->SetPixel(0, 0, Color(1, 0, 0, 0.5f));
  auto raw = argb->GetRawTextureData();
  EXPECT_EQ(raw[0], 128);  // alpha first
  EXPECT_EQ(raw[1], 255);
}

TEST(Texture2DTest, LoadImageRejectsGarbageAndKeepsTheTexture) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto t = Texture2D::Create(3, 2);
  std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
  LogCapture log;
  EXPECT_FALSE(t->LoadImage(junk));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(t->width(), 3);
  EXPECT_EQ(t->height(), 2);
  EXPECT_FALSE(ImageCodec::Decode({}).has_value());
}

// A PNG whose chunk claims more bytes than the file holds is refused before the decoder sees it: the decoder
// would first grow its buffer to the claimed size (gigabytes from a 77-byte file).
TEST(ImageCodecTest, ChunkLongerThanTheFileIsRefusedBeforeDecoding) {
  const uint8_t hostile[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0,    0,    13,
                             'I',  'H', 'D', 'R', 0,    0,    0,    3,    0,    0,    0,    17,
                             8,    0,   0,   0,   0,    0x73, 0x43, 0xea, 0x63, 0,    0,    0,
                             0,    'I', 'D', 'A', 'T',  0x00, 0x00, 0x00, 0x00,  // empty IDAT, CRC bytes
                             0x50, 0,   0,   0,   'I',  'D',  'A',  'T',  0x78, 0x9c, 0x63, 0x82};  // claims 1.3 GB
  EXPECT_FALSE(ImageCodec::ChunksFitInput(hostile));
  EXPECT_FALSE(ImageCodec::Decode(hostile).has_value());
  // The same claim in a last chunk cut short before its CRC.
  EXPECT_FALSE(ImageCodec::ChunksFitInput(std::span<const uint8_t>(hostile, sizeof hostile - 1)));

  auto good = Pattern(4, 3, TextureFormat::RGBA32)->EncodeToPNG();
  EXPECT_TRUE(ImageCodec::ChunksFitInput(good));
  EXPECT_TRUE(ImageCodec::Decode(good).has_value());
  const uint8_t notPng[] = {0xFF, 0xD8, 0xFF, 0xE0};
  EXPECT_TRUE(ImageCodec::ChunksFitInput(notPng));  // other formats are the decoder's to judge
}

// A sprite names a rect of its texture; its texture coordinates and size follow from the rect, and a rect that
// leaves the texture is refused rather than sampling outside it.
TEST(SpriteTest, RectMapsToTextureCoordinatesAndOutsideRectsAreRefused) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto tex = Pattern(64, 32, TextureFormat::RGBA32);
  auto s = Sprite::Create(tex, Rect(16, 8, 32, 16), {0.5f, 0.5f}, 16);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->texture(), tex);
  Vector4 uv = s->uv();
  EXPECT_FLOAT_EQ(uv.x, 0.25f);
  EXPECT_FLOAT_EQ(uv.y, 0.25f);
  EXPECT_FLOAT_EQ(uv.z, 0.75f);
  EXPECT_FLOAT_EQ(uv.w, 0.75f);
  EXPECT_FLOAT_EQ(s->size().x, 2.0f);
  EXPECT_FLOAT_EQ(s->size().y, 1.0f);
  auto whole = Sprite::Create(tex);
  ASSERT_TRUE(whole);
  EXPECT_FLOAT_EQ(whole->uv().z, 1.0f);

  LogCapture log;
  for (Rect bad : {Rect(60, 0, 8, 8), Rect(0, 30, 8, 8), Rect(-1, 0, 8, 8), Rect(0, 0, 0, 8)})
    EXPECT_FALSE(Sprite::Create(tex, bad)) << bad.x << "," << bad.y << "," << bad.width << "," << bad.height;
  EXPECT_FALSE(Sprite::Create(nullptr));
  EXPECT_EQ(log.Count(LogLevel::Error), 5u);
}

TEST(RenderTextureTest, TemporaryPoolReusesReleasedTargets) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto a = RenderTexture::GetTemporary(16, 8, 0);
  auto b = RenderTexture::GetTemporary(16, 8, 0);
  EXPECT_NE(a, b);  // both in use
  RenderTexture::ReleaseTemporary(a);
  auto c = RenderTexture::GetTemporary(16, 8, 0);
  EXPECT_EQ(a, c);
  auto d = RenderTexture::GetTemporary(16, 8, 24);  // other depth: a new one
  EXPECT_NE(d, b);
  RenderTexture::ReleaseTemporary(b);
  RenderTexture::ReleaseTemporary(c);
  RenderTexture::ReleaseTemporary(d);
}

}  // namespace
}  // namespace engine::test
