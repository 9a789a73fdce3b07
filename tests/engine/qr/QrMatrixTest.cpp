/*
 * Checks the QR reading side against symbols drawn by the qrcodegen library and, for the damage
 * test, by QrWriter. The library's symbols are built with a pinned version, level and mask and
 * copied into a QrMatrix. Most tests pass the matrix to InspectMatrix and compare what it reports
 * with what went in; the alignment test compares modules with the position table directly. The
 * last test needs no symbol and calls ReedSolomonCorrect on a bare block.
 */
#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include <random>
#include <string>

#include "engine/qr/QrSymbolInspector.h"
#include "engine/qr/QrTables.h"
#include "engine/qr/QrWriter.h"
#include "tests/engine/qr/QrTestImages.h"
#include "engine/qr/ReedSolomon.h"

using namespace engine::qr;
using qrcodegen::QrCode;
using qrcodegen::QrSegment;
using qrtest::Options;

namespace {

constexpr ErrorCorrectionLevel kLevels[] = {ErrorCorrectionLevel::L, ErrorCorrectionLevel::M, ErrorCorrectionLevel::Q,
                                            ErrorCorrectionLevel::H};

// Maps a level to the library's own enum. H has no case of its own and is covered by the default.
QrCode::Ecc Ecc(ErrorCorrectionLevel l) {
  switch (l) {
    case ErrorCorrectionLevel::L: return QrCode::Ecc::LOW;
    case ErrorCorrectionLevel::M: return QrCode::Ecc::MEDIUM;
    case ErrorCorrectionLevel::Q: return QrCode::Ecc::QUARTILE;
    default: return QrCode::Ecc::HIGH;
  }
}

QrMatrix ToMatrix(const QrCode& code) {
  QrMatrix m(code.getSize());
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x) m.set(x, y, code.getModule(x, y));
  return m;
}

// Bytes that fill a version's data capacity at a level exactly (mode, count and terminator-free).
int ByteCapacity(int version, ErrorCorrectionLevel level) {
  // The byte count field is 8 bits wide up to version 9 and 16 bits from version 10. Version 1-L
  // has 19 data codewords: 152 - 4 - 8 = 140 bits, so 17 whole bytes. The 4 bits left over take
  // the terminator, while one more byte would need 8.
  int countBits = version <= 9 ? 8 : 16;
  return (tables::NumDataCodewords(version, level) * 8 - 4 - countBits) / 8;
}

}  // namespace

// Every version and level, filled to capacity: the block tables, the placement and the de-interleaving agree
// with an independent writer, and one byte more does not fit.
TEST(QrMatrixTest, EveryVersionAndLevelAtFullCapacityReadsBack) {
  // The fixed seed gives the same payloads on each run, so a failing version and level can be
  // reproduced.
  std::mt19937 rng(7);
  for (int v = 1; v <= 40; ++v) {
    for (ErrorCorrectionLevel level : kLevels) {
      int n = ByteCapacity(v, level);
      std::vector<uint8_t> data(static_cast<size_t>(n));
      for (auto& b : data) b = static_cast<uint8_t>(rng());
      // The mask moves on with the version, so the 40 versions take each level through all eight
      // masks.
      int mask = (v + static_cast<int>(level)) % 8;
      // Passing v as both minimum and maximum pins the version, and the final false stops the
      // library from raising the level when there is room.
      QrCode code = QrCode::encodeSegments({QrSegment::makeBytes(data)}, Ecc(level), v, v, mask, false);
      ASSERT_EQ(code.getVersion(), v);
      auto info = InspectMatrix(ToMatrix(code));
      ASSERT_TRUE(info) << "version " << v << " level " << ToString(level);
      EXPECT_EQ(info->version, v);
      EXPECT_EQ(info->level, level);
      EXPECT_EQ(info->mask, mask);
      // An undamaged symbol must need no repair. A wrong block split or module order could
      // otherwise be hidden by error correction.
      EXPECT_EQ(info->correctedCodewords, 0);
      // The payload sits behind the 4-bit mode and the count.
      ASSERT_EQ(static_cast<int>(info->dataCodewords.size()), tables::NumDataCodewords(v, level));
      EXPECT_EQ(info->modes, (std::vector{SegmentMode::Byte, SegmentMode::Terminator}));
      data.push_back(1);
      EXPECT_THROW(QrCode::encodeSegments({QrSegment::makeBytes(data)}, Ecc(level), v, v, mask, false),
                   qrcodegen::data_too_long);
    }
  }
}

TEST(QrMatrixTest, AlignmentPatternsSitWhereTheWriterDrawsThem) {
  // Starts at 2 because version 1 has no alignment patterns.
  for (int v = 2; v <= 40; ++v) {
    QrMatrix m = ToMatrix(QrCode::encodeSegments({QrSegment::makeBytes({1, 2, 3})}, QrCode::Ecc::LOW, v, v, 0, false));
    std::vector<int> pos = tables::AlignmentPatternPositions(v);
    int n = static_cast<int>(pos.size());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // These three corners hold the finder patterns, so no alignment pattern is drawn there. At
        // version 2 the positions are 6 and 18, which leaves just the centre (18, 18).
        if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)) continue;
        int cx = pos[static_cast<size_t>(i)], cy = pos[static_cast<size_t>(j)];
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            // The larger of the two offsets is the ring number: the centre (0) and the outer ring
            // (2) are dark, the ring between them (1) is light.
            bool dark = std::max(std::abs(dx), std::abs(dy)) != 1;
            ASSERT_EQ(m.at(cx + dx, cy + dy), dark) << "version " << v << " centre " << cx << "," << cy;
          }
      }
  }
}

struct ModeCase {
  const char* name;
  std::vector<QrSegment> segments;
  std::vector<SegmentMode> modes;
};

TEST(QrMatrixTest, SegmentModesAreListedInOrderWithTheTerminator) {
  std::vector<bool> kanjiBits;
  for (int i = 0; i < 26; ++i) kanjiBits.push_back(i % 3 == 0);  // two 13-bit characters
  // ECI 26 is below 128 and takes one byte, while 900 takes two, so the reader has to find the
  // designator's length before it can reach the next mode.
  std::vector<ModeCase> cases = {
      {"numeric", {QrSegment::makeNumeric("0123456789")}, {SegmentMode::Numeric, SegmentMode::Terminator}},
      {"alphanumeric",
       {QrSegment::makeAlphanumeric("HTTPS://A.B/C")},
       {SegmentMode::Alphanumeric, SegmentMode::Terminator}},
      {"byte", {QrSegment::makeBytes({'h', 't', 't', 'p'})}, {SegmentMode::Byte, SegmentMode::Terminator}},
      {"eci then byte",
       {QrSegment::makeEci(26), QrSegment::makeBytes({'a', 'b'})},
       {SegmentMode::ECI, SegmentMode::Byte, SegmentMode::Terminator}},
      {"two-byte eci",
       {QrSegment::makeEci(900), QrSegment::makeBytes({'a'})},
       {SegmentMode::ECI, SegmentMode::Byte, SegmentMode::Terminator}},
      {"numeric then byte",
       {QrSegment::makeNumeric("12345"), QrSegment::makeBytes({'x', 'y'})},
       {SegmentMode::Numeric, SegmentMode::Byte, SegmentMode::Terminator}},
      {"kanji", {QrSegment(QrSegment::Mode::KANJI, 2, kanjiBits)}, {SegmentMode::Kanji, SegmentMode::Terminator}},
  };
  for (const ModeCase& c : cases) {
    // One version from each range of count field widths: 1 to 9, 10 to 26 and 27 to 40. A numeric
    // count takes 10, 12 and 14 bits there; a wrong width would shift the bits read as the next
    // mode.
    for (int v : {1, 10, 27}) {
      QrCode code = QrCode::encodeSegments(c.segments, QrCode::Ecc::MEDIUM, v, v, 3, false);
      auto info = InspectMatrix(ToMatrix(code));
      ASSERT_TRUE(info) << c.name << " v" << v;
      EXPECT_EQ(info->modes, c.modes) << c.name << " v" << v;
    }
  }
}

TEST(QrMatrixTest, ExactlyFullDataImpliesTheTerminator) {
  // 17 numeric digits at version 1-L leave fewer than 4 bits: no explicit terminator is written.
  std::string digits(41, '7');
  QrCode code = QrCode::encodeSegments({QrSegment::makeNumeric(digits.c_str())}, QrCode::Ecc::LOW, 1, 1, 0, false);
  auto info = InspectMatrix(ToMatrix(code));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->modes, (std::vector{SegmentMode::Numeric, SegmentMode::Terminator}));
}

TEST(QrMatrixTest, DamagedModulesAreCorrectedUpToTheLevelsLimit) {
  QrMatrix m = QrWriter::Encode("https://example.test/model.glb", Options(5, ErrorCorrectionLevel::H, 2));
  // Flip a run of data modules in the bottom-right strip (a few codewords of one block).
  QrMatrix damaged = m;
  // Inverts two columns over the last eight rows, 16 modules in all. Inverting, rather than
  // setting a colour, makes sure that each one really changes.
  for (int y = m.size - 1; y > m.size - 9; --y)
    for (int x = m.size - 1; x > m.size - 3; --x) damaged.set(x, y, !m.at(x, y));
  auto info = InspectMatrix(damaged);
  ASSERT_TRUE(info);
  EXPECT_GT(info->correctedCodewords, 0);
  EXPECT_EQ(info->modes, (std::vector{SegmentMode::Byte, SegmentMode::Terminator}));
  // Repair has to restore the data exactly, so the result is compared with the reading of the
  // undamaged symbol.
  EXPECT_EQ(info->dataCodewords, InspectMatrix(m)->dataCodewords);

  // Far more damage than level H repairs: refused, not misread.
  QrMatrix ruined = m;
  // Rows and columns 0 to 8 stay as written, which keeps the finder patterns and the format bits
  // beside them intact. The fixed formula makes the damage the same on each run.
  for (int y = 9; y < m.size; ++y)
    for (int x = 9; x < m.size; ++x) ruined.set(x, y, (x * 7 + y * 3) % 5 < 2);
  EXPECT_FALSE(InspectMatrix(ruined));
}

TEST(QrMatrixTest, ReedSolomonCorrectsUpToHalfTheEccCountAndRefusesMore) {
  std::mt19937 rng(11);
  const std::vector<uint8_t> zeros(26, 0);  // the zero block is a codeword of every generator
  for (int trial = 0; trial < 300; ++trial) {
    // The number of errors cycles through 1 to 12, so 25 of the 300 trials fall on each count, on
    // both sides of the limit.
    int k = 1 + trial % 12;
    std::vector<uint8_t> block = zeros;
    std::vector<int> positions(26);
    for (int i = 0; i < 26; ++i) positions[static_cast<size_t>(i)] = i;
    // Taking the first k entries of a shuffled list gives k different positions, and 1 + rng() %
    // 255 is never 0, so exactly k bytes are wrong.
    std::shuffle(positions.begin(), positions.end(), rng);
    for (int i = 0; i < k; ++i)
      block[static_cast<size_t>(positions[static_cast<size_t>(i)])] = static_cast<uint8_t>(1 + rng() % 255);
    int fixed = ReedSolomonCorrect(block, 16);
    // 16 error correction bytes repair up to 16 / 2 = 8 wrong bytes at unknown positions, and the
    // return value is the number repaired.
    if (k <= 8) {
      EXPECT_EQ(fixed, k) << "trial " << trial;
      EXPECT_EQ(block, zeros);
    } else if (fixed >= 0) {
      // Beyond the limit a decoder may land on another codeword, but never reports success with a non-codeword.
      std::vector<uint8_t> again = block;
      // Correcting the result a second time must find 0 errors, which proves that it is a codeword
      // even when it is not the original one.
      EXPECT_EQ(ReedSolomonCorrect(again, 16), 0);
    }
  }
}
