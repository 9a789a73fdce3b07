/*
 * Maps correction levels to and from their format codes, names enum values, transposes a matrix
 * and checks that a pixel buffer covers its stated size.
 */
#include "engine/qr/QrTypes.h"

namespace engine::qr {

int FormatBits(ErrorCorrectionLevel level) {
  switch (level) {
    case ErrorCorrectionLevel::L: return 1;
    case ErrorCorrectionLevel::M: return 0;
    case ErrorCorrectionLevel::Q: return 3;
    case ErrorCorrectionLevel::H: return 2;
  }
  return 0;
}

// Only the low two bits count, so the default branch is reached by 2 alone. It inverts FormatBits:
// Q gives 3, and 3 gives Q.
ErrorCorrectionLevel LevelFromFormatBits(int bits) {
  switch (bits & 3) {
    case 1: return ErrorCorrectionLevel::L;
    case 0: return ErrorCorrectionLevel::M;
    case 3: return ErrorCorrectionLevel::Q;
    default: return ErrorCorrectionLevel::H;
  }
}

const char* ToString(ErrorCorrectionLevel level) {
  switch (level) {
    case ErrorCorrectionLevel::L: return "L";
    case ErrorCorrectionLevel::M: return "M";
    case ErrorCorrectionLevel::Q: return "Q";
    case ErrorCorrectionLevel::H: return "H";
  }
  return "?";
}

const char* ToString(SegmentMode mode) {
  switch (mode) {
    case SegmentMode::Terminator: return "Terminator";
    case SegmentMode::Numeric: return "Numeric";
    case SegmentMode::Alphanumeric: return "Alphanumeric";
    case SegmentMode::StructuredAppend: return "StructuredAppend";
    case SegmentMode::Byte: return "Byte";
    case SegmentMode::ECI: return "ECI";
    case SegmentMode::Kanji: return "Kanji";
    case SegmentMode::FNC1FirstPosition: return "FNC1FirstPosition";
    case SegmentMode::FNC1SecondPosition: return "FNC1SecondPosition";
    case SegmentMode::Hanzi: return "Hanzi";
  }
  return "?";
}

QrMatrix QrMatrix::Transposed() const {
  QrMatrix t(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t.set(y, x, at(x, y));
  return t;
}

bool QrImageView::valid() const {
  // The cap of 32768 on each side keeps the int product in stride() small, at most 131072 for
  // RGBA.
  if (width <= 0 || height <= 0 || width > (1 << 15) || height > (1 << 15)) return false;
  int bpp = static_cast<int>(layout);
  if (bpp != 1 && bpp != 3 && bpp != 4) return false;
  long long rowBytes = static_cast<long long>(width) * bpp;
  long long s = stride();
  if (s < rowBytes) return false;
  // The last row needs its pixels but not its padding: 10 x 3 RGB with a stride of 32 needs 2 * 32
  // + 30 = 94 bytes, not 96. The product is taken in long long because a large stride times the
  // height can exceed int.
  return static_cast<long long>(data.size()) >= s * (height - 1) + rowBytes;
}

}  // namespace engine::qr
