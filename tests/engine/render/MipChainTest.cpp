/*
 * Compares three ways a texture can get its smaller levels: averaged on the CPU by BuildMipChain,
 * generated by GL, and averaged from rows streamed by a worker thread. ReadLevel fetches what the
 * GPU really holds, and Checker supplies pixels whose averages can be worked out by hand.
 * BuildMipChain needs no GL context, while tests that touch a texture call EnsureContext first.
 * Its result leaves out level 0, so entry l of a chain is level l + 1 of the texture.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "RenderTestUtil.h"
#include "engine/core/Debug.h"
#include "engine/render/GLInternal.h"

namespace engine::test {
namespace {

// One level of a texture as the GPU holds it, read through a framebuffer (GLES has no glGetTexImage).
std::vector<uint8_t> ReadLevel(Texture2D& t, int level) {
  // A side that reaches one pixel stays there while the other goes on halving: 8×2 gives 4×1, 2×1
  // and 1×1.
  const int w = std::max(1, t.width() >> level), h = std::max(1, t.height() >> level);
  const GLuint tex = t.NativeTexture();
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, level);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  // The framebuffer was bound with raw GL calls, so the cached state no longer matches GL and must
  // be dropped before the engine draws again.
  gl::Cache().Invalidate();
  return px;
}

// Red alternates, green is its inverse, blue rises by 20 per column and alpha by 30 per row from
// 15, so each channel gives away a different mistake. Pixel (3, 1) is 0, 255, 60, 45. Blue wraps
// around from column 13 on and alpha from row 9, which does no harm as the same bytes are used on
// both sides of a comparison.
std::vector<uint8_t> Checker(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = (x + y) % 2 ? 255 : 0;
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = v, p[1] = static_cast<uint8_t>(255 - v), p[2] = static_cast<uint8_t>(x * 20),
      p[3] = static_cast<uint8_t>(y * 30 + 15);
    }
  return px;
}

TEST(MipChainTest, LevelOneOfACheckerIsItsAverage) {
  const auto chain = Texture2D::BuildMipChain(Checker(4, 4), 4, 4, TextureFormat::RGBA32);
  ASSERT_EQ(chain.size(), 2u);  // 2×2 and 1×1
  ASSERT_EQ(chain[0].size(), 2u * 2u * 4u);
  ASSERT_EQ(chain[1].size(), 4u);
  for (size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(chain[0][p * 4 + 0], 128) << p;  // (0 + 255 + 0 + 255) / 4, rounded
    EXPECT_EQ(chain[0][p * 4 + 1], 128) << p;
  }
  // Pixel (1, 0) of level 1 covers x 2..3, y 0..1: blue 40/60, alpha 15/45.
  EXPECT_EQ(chain[0][1 * 4 + 2], 50);
  EXPECT_EQ(chain[0][1 * 4 + 3], 30);
  // The mean of the four columns 0, 20, 40 and 60.
  EXPECT_EQ(chain[1][2], 30);  // the whole picture's blue
}

// The precomputed chain stands in for the one GL generates: every level within one step of it.
TEST(MipChainTest, MatchesWhatGlGenerates) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  for (auto [w, h] : {std::pair{4, 4}, {16, 8}, {2, 32}}) {
    auto px = Checker(w, h);
    // A step of 7 shares no factor with the 4 bytes of a pixel, so the changed bytes fall on all
    // four channels in turn.
    for (size_t i = 0; i < px.size(); i += 7) px[i] = static_cast<uint8_t>(i * 13);  // not only flat blocks
    auto generated = Texture2D::Create(w, h, TextureFormat::RGBA32, true);
    ASSERT_TRUE(generated->LoadRawTextureData(px));
    generated->Apply(true);
    const auto chain = Texture2D::BuildMipChain(px, w, h, TextureFormat::RGBA32);
    // mipmapCount() includes level 0: a 4×4 texture has three levels and a chain of two.
    ASSERT_EQ(static_cast<int>(chain.size()), generated->mipmapCount() - 1);
    for (size_t l = 0; l < chain.size(); ++l) {
      const auto gpu = ReadLevel(*generated, static_cast<int>(l) + 1);
      ASSERT_EQ(gpu.size(), chain[l].size());
      for (size_t i = 0; i < gpu.size(); ++i)
        ASSERT_NEAR(gpu[i], chain[l][i], 1) << w << "x" << h << " level " << l + 1 << " byte " << i;
    }
  }
}

TEST(MipChainTest, OddSizesHalveDownToOnePixelAndClampAtTheEdge) {
  std::vector<uint8_t> px = {10, 20, 30, 40, 50,  // R8, 5×3, bottom row first
                             60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
  const auto chain = Texture2D::BuildMipChain(px, 5, 3, TextureFormat::R8);
  ASSERT_EQ(chain.size(), 2u);
  // The first pixel is (10 + 20 + 60 + 70) / 4 = 40 and the second (30 + 40 + 80 + 90) / 4 = 60;
  // the fifth column and third row drop out.
  EXPECT_EQ(chain[0], (std::vector<uint8_t>{40, 60}));  // 2×1 from rows 0–1
  // The source is one row high, so the row above is clamped to the same row and the result is the
  // mean of 40 and 60.
  EXPECT_EQ(chain[1], (std::vector<uint8_t>{50}));
  EXPECT_TRUE(Texture2D::BuildMipChain(std::vector<uint8_t>(16), 1, 1, TextureFormat::RFloat).empty());
  EXPECT_TRUE(Texture2D::BuildMipChain(px, 4, 3, TextureFormat::R8).empty());  // size mismatch
}

TEST(MipChainTest, GivenLevelsAreUploadedInPlaceOfGeneratedOnes) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto t = Texture2D::CreateFromRawData(4, 4, TextureFormat::RGBA32, true, Checker(4, 4));
  ASSERT_TRUE(t->valid());
  // Level 1 takes 2 * 2 * 4 = 16 bytes and level 2 takes 4. The values 10 and 200 are not averages
  // of the checker, so reading them back shows that the given levels won over generated ones.
  ASSERT_TRUE(t->SetMipChain({std::vector<uint8_t>(16, 10), std::vector<uint8_t>(4, 200)}));
  t->Apply(true, true);
  EXPECT_FALSE(t->isReadable());
  EXPECT_EQ(ReadLevel(*t, 0), Checker(4, 4));
  EXPECT_EQ(ReadLevel(*t, 1), std::vector<uint8_t>(16, 10));
  EXPECT_EQ(ReadLevel(*t, 2), std::vector<uint8_t>(4, 200));

  // Used once: the next Apply generates the chain from level 0 again.
  auto again = Texture2D::Create(2, 2, TextureFormat::RGBA32, true);
  ASSERT_TRUE(again->SetMipChain({std::vector<uint8_t>(4, 77)}));
  again->Apply(true);
  EXPECT_EQ(ReadLevel(*again, 1), std::vector<uint8_t>(4, 77));
  again->Apply(true);
  // Level 0 of this texture holds zeros, so a regenerated level 1 is zero; a 77 here would mean
  // the old chain was applied twice.
  EXPECT_EQ(ReadLevel(*again, 1), std::vector<uint8_t>(4, 0));
}

// A texture whose whole chain came at once holds storage that cannot be re-specified: later chains, new data
// and a new size must still reach the GPU without GL errors.
TEST(MipChainTest, AGivenChainCanBeReplacedAndTheTextureResized) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  LogCapture log;
  auto t = Texture2D::CreateFromRawData(4, 4, TextureFormat::RGBA32, true, Checker(4, 4));
  ASSERT_TRUE(t->SetMipChain({std::vector<uint8_t>(16, 10), std::vector<uint8_t>(4, 200)}));
  // The given levels must reach the GPU even though this call does not ask for mipmaps to be
  // generated.
  t->Apply(false);
  ASSERT_TRUE(t->SetMipChain({std::vector<uint8_t>(16, 33), std::vector<uint8_t>(4, 44)}));
  t->Apply(false);
  EXPECT_EQ(ReadLevel(*t, 1), std::vector<uint8_t>(16, 33));
  EXPECT_EQ(ReadLevel(*t, 2), std::vector<uint8_t>(4, 44));

  // The new size has four levels where 4×4 had three, so the storage has to change in depth as
  // well as in shape.
  ASSERT_TRUE(t->Reinitialize(8, 2));
  ASSERT_TRUE(t->LoadRawTextureData(Checker(8, 2)));
  t->Apply(true);
  EXPECT_EQ(ReadLevel(*t, 0), Checker(8, 2));
  EXPECT_EQ(ReadLevel(*t, 3).size(), 4u);  // 1×1 at the chain's end
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(MipChainTest, WrongChainsAndDataAreRefused) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  auto mipped = Texture2D::Create(4, 4, TextureFormat::RGBA32, true);
  auto plain = Texture2D::Create(4, 4, TextureFormat::RGBA32, false);
  struct Case {
    std::shared_ptr<Texture2D> tex;
    std::vector<std::vector<uint8_t>> levels;
    const char* why;
  } cases[] = {
      {plain, {std::vector<uint8_t>(16), std::vector<uint8_t>(4)}, "no mip chain"},
      {mipped, {std::vector<uint8_t>(16)}, "a level missing"},
      {mipped, {std::vector<uint8_t>(16), std::vector<uint8_t>(8)}, "level 2 too large"},
  };
  for (auto& c : cases) {
    // A fresh capture per case, so that each refusal is held to one error of its own.
    LogCapture log;
    EXPECT_FALSE(c.tex->SetMipChain(c.levels)) << c.why;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.why;
  }
  LogCapture log;
  // A 4×4 RGBA texture needs 64 bytes. With 15 the call still returns an object, and valid()
  // carries the failure.
  auto bad = Texture2D::CreateFromRawData(4, 4, TextureFormat::RGBA32, false, std::vector<uint8_t>(15));
  EXPECT_FALSE(bad->valid());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// Rows streamed from a worker into a texture, top of the picture first in blocks of any size, give level 0 as it was
// and every other level exactly as BuildMipChain averages it (odd sizes and one-pixel sides included).
TEST(MipChainTest, RowUploadAveragesTheChainFromStreamedRows) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  // The fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (auto [w, h, block] : {std::tuple{37, 23, 5}, {64, 32, 7}, {1, 9, 2}, {16, 1, 1}, {300, 260, 64}, {6, 6, 6}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h << " in blocks of " << block);
    std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);  // bottom row first
    for (auto& v : px) v = static_cast<uint8_t>(rng());
    std::shared_ptr<Texture2D> tex;
    // The sizes are structured bindings, copied into the lambda by name because C++17 does not let
    // a lambda capture such bindings directly.
    std::thread worker([&, w = w, h = h, block = block] {
      auto upload = Texture2D::BeginRowUpload(w, h, true);
      // Leaves tex null, which the assertion after the join turns into a failure on the main
      // thread.
      if (!upload) return;
      for (int top = 0; top < h; top += block) {
        const int n = std::min(block, h - top);
        // Blocks go from the top of the picture down, but the rows within a block stay bottom
        // first, like px itself. With 23 rows in blocks of 5, the first block starts at row 18,
        // and the last has 3 rows and starts at row 0.
        upload->AddRows(px.data() + static_cast<size_t>(h - top - n) * static_cast<size_t>(w) * 4, n);
      }
      tex = upload->Finish();
    });
    // The join must come before tex is read, as the worker writes it without a lock.
    worker.join();
    ASSERT_TRUE(tex && tex->valid());
    EXPECT_FALSE(tex->isReadable());
    const auto chain = Texture2D::BuildMipChain(px, w, h, TextureFormat::RGBA32);
    ASSERT_EQ(tex->mipmapCount(), static_cast<int>(chain.size()) + 1);
    // Equality is asked for here, without the one step of tolerance given to GL's own mipmaps.
    EXPECT_EQ(ReadLevel(*tex, 0), px);
    for (size_t l = 0; l < chain.size(); ++l)
      EXPECT_EQ(ReadLevel(*tex, static_cast<int>(l) + 1), chain[l]) << "level " << l + 1;
  }
}

TEST(MipChainTest, RowUploadRefusesRowsThatDoNotMakeThePicture) {
  ASSERT_TRUE(RenderDevice::EnsureContext());
  EXPECT_EQ(Texture2D::BeginRowUpload(4, 4, true), nullptr);  // the main thread has no worker context
  // Five rows of four RGBA pixels, one more than the picture has: 3 + 2 rows overfill the first
  // upload, and 3 alone leave the second one short.
  std::vector<uint8_t> rows(4 * 4 * 5, 9);
  std::shared_ptr<Texture2D> tooMany, tooFew, badSize;
  size_t errors = 0;
  std::thread worker([&] {
    LogCapture log;
    auto a = Texture2D::BeginRowUpload(4, 4, true);
    if (!a) return;
    a->AddRows(rows.data(), 3);
    a->AddRows(rows.data(), 2);
    tooMany = a->Finish();
    auto b = Texture2D::BeginRowUpload(4, 4, false);
    b->AddRows(rows.data(), 3);
    tooFew = b->Finish();
    // Even a width of 0 gives an upload object on the worker; the failure comes out of Finish() as
    // an invalid texture.
    badSize = Texture2D::BeginRowUpload(0, 4, true)->Finish();
    errors = log.Count(LogLevel::Error);
  });
  worker.join();
  ASSERT_TRUE(tooMany && tooFew && badSize);
  EXPECT_FALSE(tooMany->valid());
  EXPECT_FALSE(tooFew->valid());
  EXPECT_FALSE(badSize->valid());
  // One error for each refused upload, however many calls it took.
  EXPECT_EQ(errors, 3u);
}

}  // namespace
}  // namespace engine::test
