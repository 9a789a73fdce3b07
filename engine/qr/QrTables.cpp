#include "engine/qr/QrTables.h"

#include <stdexcept>

namespace engine::qr::tables {

namespace {

// Indexed by [level][version], level in L, M, Q, H order; index 0 unused.
constexpr signed char kEccPerBlock[4][41] = {
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr signed char kBlocks[4][41] = {
    {-1, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8,  9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

void CheckVersion(int version) {
  if (version < 1 || version > 40) throw std::out_of_range("QR version out of range");
}

}  // namespace

int EccCodewordsPerBlock(int version, ErrorCorrectionLevel level) {
  CheckVersion(version);
  return kEccPerBlock[static_cast<int>(level)][version];
}

int NumBlocks(int version, ErrorCorrectionLevel level) {
  CheckVersion(version);
  return kBlocks[static_cast<int>(level)][version];
}

int NumRawDataModules(int version) {
  CheckVersion(version);
  int result = (16 * version + 128) * version + 64;
  if (version >= 2) {
    int numAlign = version / 7 + 2;
    result -= (25 * numAlign - 10) * numAlign - 55;
    if (version >= 7) result -= 36;
  }
  return result;
}

int NumDataCodewords(int version, ErrorCorrectionLevel level) {
  return NumRawDataModules(version) / 8 - EccCodewordsPerBlock(version, level) * NumBlocks(version, level);
}

std::vector<int> AlignmentPatternPositions(int version) {
  CheckVersion(version);
  if (version == 1) return {};
  int numAlign = version / 7 + 2;
  // Evenly spaced from the last one back to the second, in even steps.
  int step = (version * 8 + numAlign * 3 + 5) / (numAlign * 4 - 4) * 2;
  std::vector<int> result(static_cast<size_t>(numAlign));
  result[0] = 6;
  int pos = SymbolSize(version) - 7;
  for (int i = numAlign - 1; i >= 1; --i, pos -= step) result[static_cast<size_t>(i)] = pos;
  return result;
}

QrMatrix FunctionPatternMap(int version) {
  CheckVersion(version);
  int size = SymbolSize(version);
  QrMatrix m(size);
  auto fill = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (x >= 0 && y >= 0 && x < size && y < size) m.set(x, y, true);
  };
  // Finders with separators and the format information beside them.
  fill(0, 0, 9, 9);
  fill(size - 8, 0, 8, 9);
  fill(0, size - 8, 9, 8);
  // Timing patterns.
  fill(6, 0, 1, size);
  fill(0, 6, size, 1);
  std::vector<int> align = AlignmentPatternPositions(version);
  int n = static_cast<int>(align.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The three corners held by finder patterns carry none.
      if ((i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0)) continue;
      fill(align[static_cast<size_t>(i)] - 2, align[static_cast<size_t>(j)] - 2, 5, 5);
    }
  if (version >= 7) {
    fill(size - 11, 0, 3, 6);
    fill(0, size - 11, 6, 3);
  }
  return m;
}

int FormatInformationBits(ErrorCorrectionLevel level, int mask) {
  int data = FormatBits(level) << 3 | (mask & 7);
  int rem = data;
  for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
  return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

int VersionInformationBits(int version) {
  int rem = version;
  for (int i = 0; i < 12; ++i) rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
  return version << 12 | (rem & 0xFFF);
}

bool MaskBit(int mask, int x, int y) {
  switch (mask) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (x / 3 + y / 2) % 2 == 0;
    case 5: return x * y % 2 + x * y % 3 == 0;
    case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
    case 7: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    default: throw std::out_of_range("QR mask out of range");
  }
}

}  // namespace engine::qr::tables
