/*
 * Checks conversion of an RGBA camera image into other pixel formats, with mirroring, cropping and
 * downsampling, and the errors for requests that cannot be met. Each test fills a picture whose
 * colours encode the pixel's position, wraps it in an image, sizes the output with
 * GetConvertedDataSize and compares the converted bytes with the source pixels they should come
 * from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/ar/XRCpuImage.h"

using engine::TextureFormat;
using engine::XRCpuImage;

namespace {

// A 5x3 RGBA picture whose every pixel tells its own column and row.
std::shared_ptr<std::vector<uint8_t>> Picture(int w, int h) {
  // Pixels are appended row by row without padding, so pixel (x, y) starts at byte (y * w + x) *
  // 4. Red is 10 * x and must fit a byte: it reaches 220 at the widest picture here, 23 columns,
  // and would wrap from column 26.
  auto px = std::make_shared<std::vector<uint8_t>>();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px->insert(px->end(), {uint8_t(10 * x), uint8_t(100 + 10 * y), uint8_t(7), uint8_t(200 + x + y)});
  return px;
}

XRCpuImage ImageOf(const std::shared_ptr<std::vector<uint8_t>>& px, int w, int h) {
  // The vector is passed both as the shared owner and as the bytes to read. The row stride is w *
  // 4.
  return XRCpuImage(px, *px, w, h, w * 4, XRCpuImage::Format::RGBA32, 1.0);
}

}  // namespace

TEST(CpuImage, ConvertsToEachFormatWithMirrors) {
  const int w = 5, h = 3;
  auto px = Picture(w, h);
  XRCpuImage image = ImageOf(px, w, h);
  using T = XRCpuImage::Transformation;
  struct Case {
    TextureFormat format;
    T transform;
    int bpp;
  };
  const Case cases[] = {
      {TextureFormat::RGBA32, T::None, 4},   {TextureFormat::RGB24, T::MirrorX, 3},
      {TextureFormat::RGB24, T::MirrorY, 3}, {TextureFormat::RGB24, T::MirrorX | T::MirrorY, 3},
      {TextureFormat::R8, T::MirrorX, 1},    {TextureFormat::RGBA32, T::MirrorX | T::MirrorY, 4},
  };
  for (const Case& c : cases) {
    XRCpuImage::ConversionParams p(image, c.format, c.transform);
    // Prefilled with 0xEE (238), a value no expected output byte has here, so a byte that Convert
    // left unwritten fails the comparison.
    std::vector<uint8_t> out(image.GetConvertedDataSize(p), 0xEE);
    ASSERT_EQ(out.size(), size_t(w * h * c.bpp));
    image.Convert(p, out);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // MirrorX reverses the rows, MirrorY the columns.
        int sx = engine::HasFlag(c.transform, T::MirrorY) ? w - 1 - x : x;
        // With three rows and MirrorX, output row 0 is read from source row 2.
        int sy = engine::HasFlag(c.transform, T::MirrorX) ? h - 1 - y : y;
        const uint8_t* s = &(*px)[size_t((sy * w + sx) * 4)];
        const uint8_t* d = &out[size_t((y * w + x) * c.bpp)];
        if (c.bpp == 1) {
          // The weights add up to 256, so the shift by 8 restores the byte range and the 128
          // rounds to nearest. Source pixel (0, 2) is 0, 120, 7: (18000 + 203 + 128) >> 8 = 71.
          EXPECT_EQ(d[0], uint8_t((77u * s[0] + 150u * s[1] + 29u * s[2] + 128u) >> 8));
        } else {
          for (int k = 0; k < c.bpp; ++k)
            EXPECT_EQ(d[k], s[k]) << "pixel " << x << "," << y << " format " << int(c.format);
        }
      }
  }
}

TEST(CpuImage, WideRowsTakeTheFastPathCorrectly) {
  // Wider than the four-pixel step, with a remainder, mirrored: the path the camera container uses.
  const int w = 23, h = 4;
  // 23 columns are five steps of four pixels plus a remainder of three.
  auto px = Picture(w, h);
  XRCpuImage image = ImageOf(px, w, h);
  XRCpuImage::ConversionParams p(image, TextureFormat::RGB24, XRCpuImage::Transformation::MirrorX);
  std::vector<uint8_t> out(image.GetConvertedDataSize(p));
  image.Convert(p, out.data(), out.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(out[size_t((y * w + x) * 3 + k)], (*px)[size_t(((h - 1 - y) * w + x) * 4 + k)]);
}

TEST(CpuImage, SubRectangleAndDownsampling) {
  const int w = 8, h = 6;
  auto px = Picture(w, h);
  XRCpuImage image = ImageOf(px, w, h);
  XRCpuImage::ConversionParams p;
  // A 4x4 area starting at column 2, row 2, reduced to 2x2: each output pixel stands for a 2x2
  // block.
  p.inputRect = {2, 2, 4, 4};
  p.outputDimensions = {2, 2};
  p.outputFormat = TextureFormat::RGBA32;
  std::vector<uint8_t> out(image.GetConvertedDataSize(p));
  image.Convert(p, out);
  // Nearest sample of each 2x2 block's centre: columns 3 and 5, rows 3 and 5 of the source.
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[1], 130);
  EXPECT_EQ(out[4], 50);
  // Byte 9 is the green of the third output pixel, the first of the second row: 100 + 10 * 5 =
  // 150.
  EXPECT_EQ(out[9], 150);
}

TEST(CpuImage, RefusesUnusableRequests) {
  auto px = Picture(4, 4);
  XRCpuImage image = ImageOf(px, 4, 4);
  XRCpuImage::ConversionParams p(image, TextureFormat::RGB24);
  // One byte less than the 48 that a 4x4 RGB24 result needs.
  std::vector<uint8_t> shortBuffer(4 * 4 * 3 - 1);
  EXPECT_THROW(image.Convert(p, shortBuffer), std::invalid_argument);
  XRCpuImage::ConversionParams outside = p;
  // Columns 1 to 4 of a picture whose last column is 3.
  outside.inputRect = {1, 0, 4, 4};
  EXPECT_THROW(image.GetConvertedDataSize(outside), std::invalid_argument);
  XRCpuImage::ConversionParams larger = p;
  larger.outputDimensions = {8, 8};
  EXPECT_THROW(image.GetConvertedDataSize(larger), std::invalid_argument);
  XRCpuImage::ConversionParams floatOut(image, TextureFormat::RGBAFloat);
  EXPECT_THROW(image.GetConvertedDataSize(floatOut), std::invalid_argument);
  // Ten bytes cannot hold four rows of 16, so the constructor itself refuses them.
  EXPECT_THROW(XRCpuImage(px, std::span<const uint8_t>(px->data(), 10), 4, 4, 16, XRCpuImage::Format::RGBA32, 0),
               std::invalid_argument);

  XRCpuImage moved = std::move(image);
  EXPECT_FALSE(image.valid());
  EXPECT_TRUE(moved.valid());
  moved.Dispose();
  // Exactly the 48 bytes p needs. std::invalid_argument derives from std::logic_error, so a short
  // buffer could satisfy the next check for the wrong reason.
  std::vector<uint8_t> buf(48);
  EXPECT_THROW(moved.Convert(p, buf), std::logic_error);
  EXPECT_THROW(moved.GetPlane(0), std::out_of_range);
}
