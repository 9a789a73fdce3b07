// The PNG fast path against stb on files written here with every row filter and colour type, and the files it must
// refuse or leave to stb.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/render/ImageCodec.h"
#include "engine/render/PngDecoder.h"

namespace engine {
namespace {

// Writes the highest byte first, the order PNG uses for chunk lengths, CRCs and the IHDR sizes:
// 300 becomes 00 00 01 2C.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length field counts only the data, while the CRC covers the type and the data. That is why
// `start` is taken after the length has been written and before the type goes in.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// With p = a + b - c, the distances |p - a|, |p - b| and |p - c| reduce to the three terms here.
// Ties must go to a, then b, then c, or the decoder would undo a different prediction. For a = 10,
// b = 20, c = 12 the distances are 8, 2 and 6, so b is chosen.
uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The defaults describe 8-bit RGBA without interlacing. `filters` must hold at least one entry and
// `idatParts` must be at least 1, because WritePng divides by both. Empty `plte` or `trns` leaves
// that chunk out.
struct PngSpec {
  int width = 0, height = 0;
  uint8_t colorType = 6, depth = 8, interlace = 0;
  std::vector<uint8_t> filters;  // per row, cycled
  int idatParts = 1;
  std::vector<uint8_t> plte, trns;
};

// Filters `rows` (top first, unfiltered samples) with the filters `s` names and wraps them in a file.
std::vector<uint8_t> WritePng(const PngSpec& s, const std::vector<uint8_t>& rows, size_t bpp, long extraBytes = 0) {
  const size_t rowBytes = rows.size() / static_cast<size_t>(s.height);
  std::vector<uint8_t> raw;
  for (int y = 0; y < s.height; ++y) {
    const uint8_t f = s.filters[static_cast<size_t>(y) % s.filters.size()];
    raw.push_back(f);
    const uint8_t* cur = rows.data() + static_cast<size_t>(y) * rowBytes;
    const uint8_t* up = y > 0 ? cur - rowBytes : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      // Neighbours come from the unfiltered samples, which is what a decoder has already rebuilt
      // when it reaches this byte. Those outside the picture count as 0, and `bpp` is the distance
      // in bytes to the same sample of the pixel on the left.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
      // Any filter number outside 1 to 4 predicts 0, so an undefined filter byte can be written
      // with the samples stored as they are.
      const int pred = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? Paeth(a, b, c) : 0;
      // The difference wraps modulo 256 and the decoder's addition wraps back: sample 3 with
      // prediction 10 is stored as 249, and 249 + 10 = 259 gives 3 again.
      raw.push_back(static_cast<uint8_t>(cur[i] - pred));
    }
  }
  // The length is changed before compression, so the zlib stream and its checksum stay valid and
  // only the byte count disagrees with IHDR. An 8×8 RGBA picture needs 8 * (1 + 32) = 264 bytes;
  // an `extraBytes` of 9 makes 273 and -5 makes 259.
  if (extraBytes > 0) raw.insert(raw.end(), static_cast<size_t>(extraBytes), 7);
  if (extraBytes < 0) raw.resize(raw.size() - static_cast<size_t>(-extraBytes));
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // The buffer starts at the worst-case size, so compression cannot fail for lack of room, and is
  // then cut to the length really written.
  std::vector<uint8_t> z(libdeflate_zlib_compress_bound(c, raw.size()));
  z.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), z.data(), z.size()));
  libdeflate_free_compressor(c);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  Put32(ihdr, static_cast<uint32_t>(s.width));
  Put32(ihdr, static_cast<uint32_t>(s.height));
  // The two zeros are the compression and filter methods, the only values PNG defines for them.
  ihdr.insert(ihdr.end(), {s.depth, s.colorType, 0, 0, s.interlace});
  Chunk(out, "IHDR", ihdr);
  if (!s.plte.empty()) Chunk(out, "PLTE", s.plte);
  if (!s.trns.empty()) Chunk(out, "tRNS", s.trns);
  // An ancillary chunk in every file, so a decoder has to step over chunks it does not need before
  // it reaches IDAT.
  Chunk(out, "tEXt", {'a', 0, 'b'});
  // Rounds up so that no more than `idatParts` chunks come out: 1000 bytes in 3 parts give 334,
  // 334 and 332. The cuts ignore zlib's own block limits, so the decoder must join the data before
  // or while inflating.
  const size_t part = (z.size() + static_cast<size_t>(s.idatParts) - 1) / static_cast<size_t>(s.idatParts);
  for (size_t at = 0; at < z.size(); at += part)
    Chunk(out, "IDAT",
          std::vector<uint8_t>(z.begin() + static_cast<long>(at),
                               z.begin() + static_cast<long>(std::min(z.size(), at + part))));
  Chunk(out, "IEND", {});
  return out;
}

// Palette images (type 3) fall through to 1, the index. At 8 bits per sample this is also the byte
// distance the filters use.
size_t SamplesPerPixel(uint8_t colorType) {
  return colorType == 0 ? 1 : colorType == 4 ? 2 : colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
}

// Smooth ramps plus noise, so every predictor has something to predict and every byte value turns up.
std::vector<uint8_t> Samples(const PngSpec& s, uint32_t seed) {
  // mt19937 gives the same sequence on every platform, so a seed always yields the same file.
  std::mt19937 rng(seed);
  const size_t spp = SamplesPerPixel(s.colorType);
  std::vector<uint8_t> v(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * spp);
  for (size_t i = 0; i < v.size(); ++i) {
    // Indices must stay inside the palette: 40 entries give 0 to 39. A type 3 spec therefore needs
    // `plte` filled before this call, or the remainder would be taken by zero.
    if (s.colorType == 3)
      v[i] = static_cast<uint8_t>(rng() % (s.plte.size() / 3));
    else
      v[i] = static_cast<uint8_t>((i * 7 / spp) + (rng() % 5 == 0 ? rng() : 0));
  }
  return v;
}

// stb's decode of the same bytes, rows bottom first.
std::vector<uint8_t> StbPixels(const std::vector<uint8_t>& png, int channels, int& outChannels) {
  int w = 0, h = 0, n = 0;
  stbi_uc* p = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, channels);
  // An empty result means stb refused the file; `outChannels` is then left unchanged.
  if (!p) return {};
  outChannels = channels ? channels : n;
  const size_t row = static_cast<size_t>(w) * static_cast<size_t>(outChannels);
  std::vector<uint8_t> v(row * static_cast<size_t>(h));
  // stb returns the top row first, so row 0 of a 23-row picture is copied to row 22.
  for (int y = 0; y < h; ++y)
    std::memcpy(v.data() + static_cast<size_t>(h - 1 - y) * row, p + static_cast<size_t>(y) * row, row);
  stbi_image_free(p);
  return v;
}

// The streamed decode put together bottom row first, as Decode gives it; checks the blocks follow one another.
PngStatus Streamed(const std::vector<uint8_t>& png, PngPixels& out, std::string* error, int* blocks = nullptr) {
  int next = 0, count = 0;
  const PngStatus st = PngDecoder::DecodeRows(
      png, 4096,
      [&](int w, int h) {
        // The size callback must run before any rows arrive, since the row callback writes into
        // the buffer allocated here.
        out.width = w, out.height = h, out.channels = 4;
        out.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        return true;
      },
      [&](const uint8_t* rows, int top, int n) {
        EXPECT_EQ(top, next);
        const size_t row = static_cast<size_t>(out.width) * 4;
        // `top` counts from the top of the picture but the buffer starts at the bottom, and rows
        // within a block are already bottom first. In a 700-row picture a block with top 0 and 100
        // rows is copied to row 600 onward.
        std::memcpy(out.pixels.data() + static_cast<size_t>(out.height - top - n) * row, rows,
                    static_cast<size_t>(n) * row);
        next += n, ++count;
      },
      error);
  // Full coverage is required only on success; a faulty file may fail after some blocks were
  // delivered.
  if (st == PngStatus::Ok) {
    EXPECT_EQ(next, out.height);
  }
  if (blocks) *blocks = count;
  return st;
}

struct Case {
  const char* name;
  uint8_t colorType;
  std::vector<uint8_t> filters;
  int width, height, idatParts;
  bool palette, paletteAlpha;
};

class PngDecoderMatchesStb : public ::testing::TestWithParam<Case> {};

TEST_P(PngDecoderMatchesStb, ForBothChannelRequests) {
  const Case& c = GetParam();
  PngSpec s;
  s.width = c.width, s.height = c.height, s.colorType = c.colorType, s.filters = c.filters, s.idatParts = c.idatParts;
  if (c.palette) {
    for (int i = 0; i < 40; ++i) s.plte.insert(s.plte.end(), {uint8_t(i * 6), uint8_t(255 - i), uint8_t(i * 31)});
    // Alpha is given for 20 of the 40 entries; PNG treats the remaining entries as opaque.
    if (c.paletteAlpha)
      for (int i = 0; i < 20; ++i) s.trns.push_back(static_cast<uint8_t>(i * 12));
  }
  const auto png = WritePng(s, Samples(s, 42), SamplesPerPixel(c.colorType));
  // 0 asks for the file's own channel count and 4 forces RGBA. The streamed decode produces RGBA
  // only, so it is compared in the second round.
  for (int channels : {0, 4}) {
    SCOPED_TRACE(channels);
    PngPixels fast;
    std::string error;
    ASSERT_EQ(PngDecoder::Decode(png, 4096, channels, fast, &error), PngStatus::Ok) << error;
    int stbChannels = 0;
    const auto expected = StbPixels(png, channels, stbChannels);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(fast.width, c.width);
    EXPECT_EQ(fast.height, c.height);
    EXPECT_EQ(fast.channels, stbChannels);
    EXPECT_TRUE(fast.pixels == expected);
    if (channels == 4) {
      PngPixels streamed;
      int blocks = 0;
      ASSERT_EQ(Streamed(png, streamed, &error, &blocks), PngStatus::Ok) << error;
      EXPECT_TRUE(streamed.pixels == expected);
      // Checks both directions: pictures over 256 KiB as RGBA must arrive in several blocks,
      // smaller ones in no more than one. 300×700 needs 840000 bytes and is split, 37×23 needs
      // 3404 and is not.
      EXPECT_EQ(blocks > 1, c.width * c.height * 4 > (256 << 10));
    }
  }
}

// The case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, PngDecoderMatchesStb,
                         ::testing::Values(Case{"RgbaEveryFilter", 6, {0, 1, 2, 3, 4}, 37, 23, 1, false, false},
                                           Case{"RgbaPaethOnly", 6, {4}, 64, 64, 1, false, false},
                                           Case{"RgbEveryFilter", 2, {4, 3, 2, 1, 0}, 33, 17, 1, false, false},
                                           Case{"GreyEveryFilter", 0, {1, 4, 3, 0, 2}, 19, 11, 1, false, false},
                                           Case{"GreyAlphaEveryFilter", 4, {3, 4, 1, 2, 0}, 21, 9, 1, false, false},
                                           Case{"Palette", 3, {0, 1, 2, 3, 4}, 25, 13, 1, true, false},
                                           Case{"PaletteWithAlpha", 3, {4, 2}, 25, 13, 1, true, true},
                                           Case{"SplitAcrossIdatChunks", 6, {4, 1}, 40, 30, 5, false, false},
                                           Case{"OnePixel", 6, {4}, 1, 1, 1, false, false},
                                           Case{"RgbaManyStrips", 6, {0, 1, 2, 3, 4}, 300, 700, 3, false, false},
                                           Case{"RgbManyStrips", 2, {4, 1}, 500, 600, 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Invalid means a broken PNG and must come with a message; NotHandled means the general path
// should try the file. Decode and the streamed decode have to agree on each case.
TEST(PngDecoderTest, RefusesBrokenFilesAndLeavesOtherKindsToStb) {
  PngSpec s;
  s.width = 8, s.height = 8, s.filters = {4};
  const auto rows = Samples(s, 1);
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    PngStatus status;
  };
  PngSpec badFilter = s;
  badFilter.filters = {5};
  PngSpec sixteen = s;
  sixteen.depth = 16;
  // Only the header flag changes while the rows stay in plain order, so the answer has to come
  // from IHDR.
  PngSpec interlaced = s;
  interlaced.interlace = 1;
  PngSpec paletteless = s;
  paletteless.colorType = 3;
  auto huge = WritePng(s, rows, 4);
  // The width starts at byte 16, after the 8-byte signature and the chunk's length and type.
  // Setting its third byte turns 8 into 0x7F08 = 32520, above the 4096 passed as the limit.
  huge[16 + 2] = 0x7F;  // width far past the cap
  auto corrupt = WritePng(s, rows, 4);
  // The last 20 bytes are IEND (12), the IDAT CRC (4) and the zlib checksum (4), so this flips the
  // first checksum byte and leaves the deflated pixels intact.
  corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the compressed data
  const std::vector<Bad> cases = {
      {"rows cut short", WritePng(s, rows, 4, -5), PngStatus::Invalid},
      {"rows too long", WritePng(s, rows, 4, 9), PngStatus::Invalid},
      {"unknown filter", WritePng(badFilter, rows, 4), PngStatus::Invalid},
      {"width past the cap", huge, PngStatus::Invalid},
      {"corrupt compressed data", corrupt, PngStatus::Invalid},
      {"palette image without palette", WritePng(paletteless, std::vector<uint8_t>(64, 0), 1), PngStatus::Invalid},
      {"16-bit samples", WritePng(sixteen, std::vector<uint8_t>(8 * 8 * 8, 9), 8), PngStatus::NotHandled},
      {"interlaced", WritePng(interlaced, rows, 4), PngStatus::NotHandled},
      {"no PNG at all", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5}, PngStatus::NotHandled},
  };
  for (const auto& c : cases) {
    PngPixels out;
    std::string error;
    EXPECT_EQ(PngDecoder::Decode(c.bytes, 4096, 4, out, &error), c.status) << c.name;
    if (c.status == PngStatus::Invalid) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
    // Cleared so that a message left by Decode cannot satisfy the check on the streamed run.
    error.clear();
    EXPECT_EQ(Streamed(c.bytes, out, &error), c.status) << c.name << " streamed";
    if (c.status == PngStatus::Invalid) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
  // The same faults in a picture of many strips, where the inflate runs ahead on its own thread.
  PngSpec big;
  big.width = 300, big.height = 700, big.filters = {4, 1, 2};
  const auto bigRows = Samples(big, 3);
  PngSpec bigBadFilter = big;
  // The bad filter first appears in row 7, after valid rows.
  bigBadFilter.filters = {4, 1, 2, 4, 4, 4, 4, 9};  // every eighth row
  auto bigCorrupt = WritePng(big, bigRows, 4);
  bigCorrupt[bigCorrupt.size() / 2] ^= 0x5A;
  const std::vector<Bad> bigCases = {
      {"many strips, rows cut short", WritePng(big, bigRows, 4, -5), PngStatus::Invalid},
      {"many strips, rows too long", WritePng(big, bigRows, 4, 9), PngStatus::Invalid},
      {"many strips, unknown filter", WritePng(bigBadFilter, bigRows, 4), PngStatus::Invalid},
      {"many strips, corrupt compressed data", bigCorrupt, PngStatus::Invalid},
  };
  for (const auto& c : bigCases) {
    PngPixels out;
    std::string error;
    EXPECT_EQ(PngDecoder::Decode(c.bytes, 4096, 4, out, &error), c.status) << c.name;
    error.clear();
    EXPECT_EQ(Streamed(c.bytes, out, &error), c.status) << c.name << " streamed";
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // The streamed decode stops where the caller refuses the size.
  bool rowsCame = false;
  // The file itself is valid, so the refusal alone must produce NotHandled, and no row may be
  // delivered after it.
  EXPECT_EQ(PngDecoder::DecodeRows(
                WritePng(s, rows, 4), 4096, [](int, int) { return false; },
                [&](const uint8_t*, int, int) { rowsCame = true; }),
            PngStatus::NotHandled);
  EXPECT_FALSE(rowsCame);
  // A 16-bit file still decodes through the general path.
  const auto decoded = ImageCodec::Decode(WritePng(sixteen, std::vector<uint8_t>(8 * 8 * 8, 9), 8));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 8);
}

}  // namespace
}  // namespace engine
