/*
 * Encodes texts into QR symbols, renders them to grey pictures and reads those pictures back, so
 * that QrWriter serves as the source of truth for QrReader. Each test disturbs the picture in its
 * own way between Render and Read: padding, mirroring, turning, conversion to colour, pasting two
 * symbols together or reversing the rows. Expected finder positions are worked out by hand from
 * the quiet zone, the module scale and the disturbance, then compared within one pixel. A change
 * in how Render lays out its pixels therefore shows up here as a failure of the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/qr/QrReader.h"
#include "engine/qr/QrTables.h"
#include "engine/qr/QrWriter.h"
#include "tests/engine/qr/QrTestImages.h"

using namespace engine;
using namespace engine::qr;
using qrtest::Options;

namespace {

// One symbol to render and the reading expected of it. The mode is an expectation alone: it is not
// handed to Encode, which has to arrive at it from the text. The scale is in pixels per module.
struct RenderCase {
  std::string text;
  int version;
  ErrorCorrectionLevel level;
  int mask;
  SegmentMode mode;
  int scale;
};

// The tolerance is one pixel on each axis separately, whatever the module scale, so at 3 pixels
// per module it is a third of a module.
void ExpectNear(const Vector2& got, float x, float y, const std::string& what) {
  EXPECT_NEAR(got.x, x, 1.0f) << what;
  EXPECT_NEAR(got.y, y, 1.0f) << what;
}

}  // namespace

// Symbols of several versions, levels, masks and modes, rendered with a quiet zone, read back exactly; the
// finder and alignment centres land within a pixel of where the render put them.
TEST(QrReaderTest, RendersOfManyParametersAreReportedExactly) {
  // Version 1 is the one size without alignment patterns, and from version 7 on a symbol carries
  // extra version information blocks, so the list has cases on both sides of each step.
  const std::vector<RenderCase> cases = {
      {"https://ex.t/a", 1, ErrorCorrectionLevel::L, 0, SegmentMode::Byte, 6},
      {"https://example.test/models/b.glb", 3, ErrorCorrectionLevel::M, 5, SegmentMode::Byte, 5},
      {"0123456789012345", 2, ErrorCorrectionLevel::Q, 3, SegmentMode::Numeric, 6},
      {"HTTPS://EXAMPLE.TEST/C.GLB", 4, ErrorCorrectionLevel::H, 7, SegmentMode::Alphanumeric, 4},
      {"https://example.test/a-rather-long-path/for/a/version-seven/code/model.glb", 7, ErrorCorrectionLevel::M, 1,
       SegmentMode::Byte, 4},
      {"https://example.test/version/ten/" + std::string(60, 'x') + ".glb", 10, ErrorCorrectionLevel::Q, 6,
       SegmentMode::Byte, 3},
  };
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.text);
    QrMatrix m = QrWriter::Encode(c.text, Options(c.version, c.level, c.mask));
    const int quiet = 4;
    // The symbol with its quiet zone is m.size + 8 modules wide and is pasted 3 modules from the
    // left and 2 from the top. That leaves 9 modules of canvas on the right and 4 below. The
    // unequal margins make swapped axes or an assumed centre show up in the coordinates.
    QrGreyImage img = qrtest::Pad(QrWriter::Render(m, c.scale, quiet), (m.size + 20) * c.scale, (m.size + 14) * c.scale,
                                  3 * c.scale, 2 * c.scale);
    std::vector<QrSymbol> found = QrReader::Read(img.view());
    ASSERT_EQ(found.size(), 1u);
    const QrSymbol& s = found[0];
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.version, c.version);
    EXPECT_EQ(s.level, c.level);
    EXPECT_EQ(s.mask, c.mask);
    // The reader lists the terminator as a segment of its own, so a text in a single mode gives
    // two entries.
    EXPECT_EQ(s.modes, (std::vector{c.mode, SegmentMode::Terminator}));
    EXPECT_FALSE(s.readThroughMirrorImage);
    EXPECT_TRUE(s.isMirrored) << "read directly: the reader's flag is set";

    // Pixel position of the corner of module (0, 0). For the first case, at scale 6, this is (3 +
    // 4) * 6 = 42 and (2 + 4) * 6 = 36. A finder is 7 modules wide, so its centre lies 3.5 modules
    // further in, at (63, 57). The far finders are 3.5 modules short of the symbol's other edge,
    // at 17.5 modules for a size of 21.
    const float ox = static_cast<float>((3 + quiet) * c.scale), oy = static_cast<float>((2 + quiet) * c.scale);
    const float sc = static_cast<float>(c.scale), far = static_cast<float>(m.size) - 3.5f;
    ExpectNear(s.finderTopLeft, ox + 3.5f * sc, oy + 3.5f * sc, "top-left");
    ExpectNear(s.finderTopRight, ox + far * sc, oy + 3.5f * sc, "top-right");
    ExpectNear(s.finderBottomLeft, ox + 3.5f * sc, oy + far * sc, "bottom-left");
    std::vector<int> align = tables::AlignmentPatternPositions(c.version);
    auto points = s.Points();
    // Without an alignment pattern Points() holds the three finder centres; otherwise the
    // alignment centre used comes fourth.
    if (c.version == 1) {
      EXPECT_TRUE(s.alignmentCentres.empty());
      EXPECT_EQ(points.size(), 3u);
    } else {
      ASSERT_EQ(points.size(), 4u);
      // The table gives module indices, and the half module moves from the module's corner to its
      // centre. Version 3 has its last index at 22, so at scale 5 the point is expected 112.5
      // pixels from the symbol's corner.
      float last = static_cast<float>(align.back()) + 0.5f;
      ExpectNear(points[3], ox + last * sc, oy + last * sc, "alignment used");
      size_t n = align.size();
      // Alignment patterns stand on an n by n grid, less the three corners taken by finders: n = 2
      // leaves 1, and n = 3 (versions 7 and 10 here) leaves 6.
      EXPECT_EQ(s.alignmentCentres.size(), n * n - 3);
    }
  }
}

// A mirror image reads with the reader's flag cleared, and the points still follow the symbol's own layout;
// a quarter turn moves the points with the picture.
TEST(QrReaderTest, MirrorImagesAndTurnsKeepTheSymbolsOwnLayout) {
  QrMatrix m = QrWriter::Encode("https://example.test/mirror.glb", Options(3, ErrorCorrectionLevel::M, 2));
  const int scale = 5, quiet = 4;
  QrGreyImage img = QrWriter::Render(m, scale, quiet);
  const float w = static_cast<float>(img.width);
  // Distances from the picture's edge, quiet zone included. With a size of 29 they are 7.5 * 5 =
  // 37.5 and 29.5 * 5 = 147.5, which add up to the full width of 185. Mirroring thus swaps one
  // value for the other.
  const float near = (quiet + 3.5f) * scale, far = (quiet + m.size - 3.5f) * scale;

  auto mirrored = QrReader::Read(qrtest::MirrorX(img).view());
  ASSERT_EQ(mirrored.size(), 1u);
  // The two flags are opposites: a symbol read through its mirror image has isMirrored cleared,
  // and a direct reading has it set.
  EXPECT_TRUE(mirrored[0].readThroughMirrorImage);
  EXPECT_FALSE(mirrored[0].isMirrored);
  EXPECT_EQ(mirrored[0].text, "https://example.test/mirror.glb");
  EXPECT_EQ(mirrored[0].mask, 2);
  // x runs backwards: the top-left finder is now at the right, the top-right one at the left.
  ExpectNear(mirrored[0].finderTopLeft, w - near, near, "mirrored top-left");
  ExpectNear(mirrored[0].finderTopRight, w - far, near, "mirrored top-right");
  ExpectNear(mirrored[0].finderBottomLeft, w - near, far, "mirrored bottom-left");

  auto turned = QrReader::Read(qrtest::TurnClockwise(img).view());
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_FALSE(turned[0].readThroughMirrorImage);
  // (x, y) -> (h - 1 - y, x) for pixels, so continuous points go to (h - y, x).
  const float h = static_cast<float>(img.height);
  // The top-left finder at (near, near) goes to (h - near, near), the picture's upper right. The
  // bottom-left one at (near, far) goes to (h - far, near), the upper left.
  ExpectNear(turned[0].finderTopLeft, h - near, near, "turned top-left");
  ExpectNear(turned[0].finderTopRight, h - near, far, "turned top-right");
  ExpectNear(turned[0].finderBottomLeft, h - far, near, "turned bottom-left");
}

// The coordinates are compared for equality here, not within a pixel: the colour copies repeat the
// grey value in R, G and B, so the layout must make no difference to the detection. Version 0 and
// mask -1 leave both choices to the encoder.
TEST(QrReaderTest, ColourLayoutsGiveTheSameResultsAndNothingIsFoundInAnEmptyPicture) {
  QrMatrix m = QrWriter::Encode("https://example.test/rgb.glb", Options(0, ErrorCorrectionLevel::Q, -1));
  QrGreyImage img = QrWriter::Render(m, 4, 4);
  auto grey = QrReader::Read(img.view());
  ASSERT_EQ(grey.size(), 1u);
  for (auto [layout, channels] : {std::pair{PixelLayout::RGB, 3}, std::pair{PixelLayout::RGBA, 4}}) {
    std::vector<uint8_t> colour = qrtest::ToColour(img, channels);
    auto got = QrReader::Read({colour, img.width, img.height, layout, 0});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, grey[0].text);
    EXPECT_EQ(got[0].modes, grey[0].modes);
    EXPECT_EQ(got[0].finderTopLeft.x, grey[0].finderTopLeft.x);
    EXPECT_EQ(got[0].finderBottomLeft.y, grey[0].finderBottomLeft.y);
  }
  QrGreyImage blank{64, 48, std::vector<uint8_t>(64 * 48, 180)};
  EXPECT_TRUE(QrReader::Read(blank.view()).empty());
  // Ten bytes cannot hold 64 * 48 = 3072 grey pixels, so the reader has to throw before it touches
  // the pixels.
  std::vector<uint8_t> tooShort(10);
  EXPECT_THROW(QrReader::Read({tooShort, 64, 48, PixelLayout::Grey, 0}), std::invalid_argument);
}

TEST(QrReaderTest, TwoSymbolsInOnePictureAreBothReported) {
  QrGreyImage a = QrWriter::Render(QrWriter::Encode("https://example.test/one.glb"), 4, 4);
  QrGreyImage b =
      QrWriter::Render(QrWriter::Encode("https://example.test/two.glb", Options(0, ErrorCorrectionLevel::H, -1)), 4, 4);
  // The first symbol is pasted at (10, 10) and the second starts at x = a.width + 30, which leaves
  // 20 pixels between them and 10 at the outer edges. The background is 255, not the default 200,
  // so the canvas continues the white of both quiet zones.
  QrGreyImage canvas = qrtest::Pad(a, a.width + b.width + 40, std::max(a.height, b.height) + 20, 10, 10, 255);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      canvas.pixels[static_cast<size_t>((y + 10) * canvas.width + a.width + 30 + x)] =
          b.pixels[static_cast<size_t>(y * b.width + x)];
  auto found = QrReader::Read(canvas.view());
  ASSERT_EQ(found.size(), 2u);
  std::vector<std::string> texts{found[0].text, found[1].text};
  // The test does not depend on the order in which the reader reports symbols, hence the sort.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"https://example.test/one.glb", "https://example.test/two.glb"}));
}

// A camera texture's rows run bottom first: stored as it is, the print is its mirror image. Every mask pattern,
// odd ones included, which zxing alone misses in a mirror image; points and flags stay in the stored rows.
TEST(QrReaderTest, BottomFirstRowsReadAsTheMirrorImage) {
  for (int mask = 0; mask < 8; ++mask) {
    // The scale goes through 3, 4 and 5 along with the masks, so the masks are not all tried at
    // one module size.
    const int scale = 3 + mask % 3;
    QrMatrix m = QrWriter::Encode("https://example.test/models/cat.glb", Options(3, ErrorCorrectionLevel::M, mask));
    QrGreyImage img = QrWriter::Render(m, scale, 4);
    QrGreyImage flipped = img;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        flipped.pixels[static_cast<size_t>(y * img.width + x)] =
            img.pixels[static_cast<size_t>((img.height - 1 - y) * img.width + x)];
    // The flag describes how the rows are stored and moves no pixels, so the rows have to be
    // reversed by hand above for it to be true.
    flipped.rowsBottomFirst = true;
    auto found = QrReader::Read(flipped.view());
    ASSERT_EQ(found.size(), 1u) << "mask " << mask;
    EXPECT_EQ(found[0].mask, mask);
    EXPECT_TRUE(found[0].readThroughMirrorImage);
    EXPECT_FALSE(found[0].isMirrored);
    // Turned upside down, the bottom-left finder lands near the stored origin and the top-right
    // one at the far corner. At scale 3 that is (22.5, 22.5) and (88.5, 88.5) in a picture 111
    // pixels high.
    const float near = (4 + 3.5f) * scale, far = (4 + m.size - 3.5f) * scale;
    EXPECT_NEAR(found[0].finderBottomLeft.x, near, 1.0f);
    EXPECT_NEAR(found[0].finderBottomLeft.y, near, 1.0f);
    EXPECT_NEAR(found[0].finderTopRight.x, far, 1.0f);
    EXPECT_NEAR(found[0].finderTopRight.y, far, 1.0f);
  }
}
