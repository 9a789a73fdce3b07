#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::qr {

// Error-correction levels. The two-bit code of the format information is FormatBits().
enum class ErrorCorrectionLevel { L = 0, M = 1, Q = 2, H = 3 };

// Format-information code of a level (ISO/IEC 18004: L 01, M 00, Q 11, H 10).
int FormatBits(ErrorCorrectionLevel level);
// The level of a two-bit format code (0..3).
ErrorCorrectionLevel LevelFromFormatBits(int bits);
// "L", "M", "Q", "H".
const char* ToString(ErrorCorrectionLevel level);

// Mode indicators of a symbol's data, numbered as the reader reports them.
enum class SegmentMode {
  Terminator = 0,
  Numeric = 1,
  Alphanumeric = 2,
  StructuredAppend = 3,
  Byte = 4,
  ECI = 5,
  Kanji = 6,
  FNC1FirstPosition = 7,
  FNC1SecondPosition = 8,
  Hanzi = 9,
};
const char* ToString(SegmentMode mode);

// A square module matrix, row 0 the top row of the symbol as printed, no quiet zone; true is a dark module.
struct QrMatrix {
  int size = 0;
  std::vector<uint8_t> modules;  // size * size, row by row

  QrMatrix() = default;
  explicit QrMatrix(int s) : size(s), modules(static_cast<size_t>(s) * static_cast<size_t>(s), 0) {}
  bool at(int x, int y) const {
    return modules[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] != 0;
  }
  void set(int x, int y, bool dark) {
    modules[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] = dark ? 1 : 0;
  }
  QrMatrix Transposed() const;
  bool operator==(const QrMatrix&) const = default;
};

// Side in modules of a version (4V + 17).
constexpr int SymbolSize(int version) { return 4 * version + 17; }

enum class PixelLayout { Grey = 1, RGB = 3, RGBA = 4 };

// Pixels as a reader sees them: row 0 is the top of the raster. Does not own the bytes.
struct QrImageView {
  std::span<const uint8_t> data;
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::Grey;
  int rowStride = 0;  // bytes; 0 for tightly packed
  // The stored rows run bottom first (a texture): the detector then looks at the picture upright, while every
  // point reported stays in the stored raster's coordinates.
  bool rowsBottomFirst = false;

  int stride() const { return rowStride > 0 ? rowStride : width * static_cast<int>(layout); }
  // Sizes positive and the bytes cover every row.
  bool valid() const;
};

// A grey raster owned by its holder, row 0 the top unless rowsBottomFirst.
struct QrGreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool rowsBottomFirst = false;
  QrImageView view() const { return {pixels, width, height, PixelLayout::Grey, 0, rowsBottomFirst}; }

  // The luma of a view's pixels in the view's row order, tightly packed: the one grey conversion of a frame.
  // Throws std::invalid_argument when the view does not describe its bytes.
  static QrGreyImage From(const QrImageView& view);
};

}  // namespace engine::qr
