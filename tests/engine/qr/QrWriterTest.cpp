/*
 * Checks what QrWriter puts into a symbol by taking the matrix apart again with InspectMatrix,
 * with no picture or reader involved. The cases cover forced and free parameters, the choice of
 * segment mode, the bytes written for a text, and input that has to be refused. The last test
 * follows single modules from the matrix into the rendered pixels.
 */
#include <gtest/gtest.h>

#include "engine/qr/QrSymbolInspector.h"
#include "engine/qr/QrWriter.h"
#include "tests/engine/qr/QrTestImages.h"

using namespace engine;
using namespace engine::qr;
using qrtest::Eci;
using qrtest::Mode;
using qrtest::Options;

// The first text has 26 bytes: too many for version 1 at level L, which holds 17, so version 2 is
// the smallest that fits. Forced versions are kept even when far too large, as with five letters
// in version 40.
TEST(QrWriterTest, ForcedParametersAreWrittenAndNothingIsChosenBehindTheCallersBack) {
  struct Case {
    std::string text;
    QrEncodeOptions options;
    int version;
    ErrorCorrectionLevel level;
    SegmentMode mode;
  };
  const std::vector<Case> cases = {
      // No level: L, and a short text is not raised to a better level.
      {"https://example.test/x.glb", {}, 2, ErrorCorrectionLevel::L, SegmentMode::Byte},
      {"12345", Options(6, ErrorCorrectionLevel::H, 4), 6, ErrorCorrectionLevel::H, SegmentMode::Numeric},
      {"HELLO WORLD", Options(0, ErrorCorrectionLevel::Q, 9), 1, ErrorCorrectionLevel::Q, SegmentMode::Alphanumeric},
      {"hello", Options(40, ErrorCorrectionLevel::M, 1), 40, ErrorCorrectionLevel::M, SegmentMode::Byte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    QrMatrix m = QrWriter::Encode(c.text, c.options);
    EXPECT_EQ(m.size, SymbolSize(c.version));
    auto info = InspectMatrix(m);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, c.version);
    EXPECT_EQ(info->level, c.level);
    // The default mask and the 9 above are outside the eight patterns, so the encoder picks one
    // and there is no fixed value to compare with.
    if (c.options.mask >= 0 && c.options.mask <= 7) {
      EXPECT_EQ(info->mask, c.options.mask);
    }
    EXPECT_EQ(info->modes, (std::vector{c.mode, SegmentMode::Terminator}));
  }
}

TEST(QrWriterTest, ModeRuleAndByteData) {
  EXPECT_EQ(QrWriter::ChooseMode("0042"), SegmentMode::Numeric);
  EXPECT_EQ(QrWriter::ChooseMode("AB-12 $%*+./:"), SegmentMode::Alphanumeric);
  EXPECT_EQ(QrWriter::ChooseMode("https://a.b"), SegmentMode::Byte);  // lower case is not alphanumeric
  // The two UTF-8 bytes C3 A9 are one character within ISO-8859-1 and become the single byte E9.
  EXPECT_EQ(QrWriter::ByteModeBytes("caf\xc3\xa9"), (std::vector<uint8_t>{'c', 'a', 'f', 0xE9}));
  // A character beyond ISO-8859-1 keeps the text's own bytes instead of turning into '?'.
  EXPECT_EQ(QrWriter::ByteModeBytes("\xe6\x97\xa5"), (std::vector<uint8_t>{0xE6, 0x97, 0xA5}));
  // Malformed UTF-8 goes through as it is.
  EXPECT_EQ(QrWriter::ByteModeBytes("\xff"), (std::vector<uint8_t>{0xFF}));

  // The ECI segment has to come before the byte segment whose characters it describes.
  QrMatrix withEci = QrWriter::Encode("abc", Eci(26));
  EXPECT_EQ(InspectMatrix(withEci)->modes, (std::vector{SegmentMode::ECI, SegmentMode::Byte, SegmentMode::Terminator}));
}

TEST(QrWriterTest, RefusesWhatCannotBeWritten) {
  EXPECT_THROW(QrWriter::Encode(""), QrEncodeError);
  // A forced version is a limit: 100 bytes do not fit version 1, and the writer must throw instead
  // of moving to a larger one.
  EXPECT_THROW(QrWriter::Encode(std::string(100, 'a'), Options(1, ErrorCorrectionLevel::L, -1)), QrEncodeError);
  EXPECT_THROW(QrWriter::Encode("abc", Mode(SegmentMode::Numeric)), QrEncodeError);
  // The inner Encode succeeds; the scale of 0 is what gets refused.
  EXPECT_THROW(QrWriter::Render(QrWriter::Encode("a"), 0, 4), std::invalid_argument);
}

TEST(QrWriterTest, RenderedPixelsShowTheSymbolUpright) {
  QrMatrix m = QrWriter::Encode("https://example.test/t.glb", Options(2, std::nullopt, -1));
  QrGreyImage img = QrWriter::Render(m, 3, 2);
  ASSERT_EQ(img.width, (m.size + 4) * 3);
  // Samples the middle pixel of each 3 by 3 block, past a quiet zone of 2 modules: module (0, 0)
  // is looked up at pixel (7, 7). Dark modules are 0 and light ones 255.
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x)
      ASSERT_EQ(img.pixels[static_cast<size_t>(((y + 2) * 3 + 1) * img.width + (x + 2) * 3 + 1)], m.at(x, y) ? 0 : 255);
  EXPECT_EQ(img.pixels[0], 255);  // quiet zone
}
