#include "engine/qr/QrTypes.h"

#include <cstring>
#include <stdexcept>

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

namespace {

// The weights zxing uses, so a grey frame reads as its colour original would. A fixed pixel size lets the
// compiler vectorise the row.
template <size_t Bpp>
void LumaRow(const uint8_t* src, uint8_t* dst, size_t width) {
  for (size_t x = 0; x < width; ++x, src += Bpp)
    dst[x] = static_cast<uint8_t>((306u * src[0] + 601u * src[1] + 117u * src[2] + 0x200u) >> 10);
}

}  // namespace

QrGreyImage QrGreyImage::From(const QrImageView& view) {
  if (!view.valid()) throw std::invalid_argument("QrGreyImage: the image view does not match its bytes");
  QrGreyImage out;
  out.width = view.width;
  out.height = view.height;
  out.rowsBottomFirst = view.rowsBottomFirst;
  const size_t w = static_cast<size_t>(view.width);
  out.pixels.resize(w * static_cast<size_t>(view.height));
  const size_t stride = static_cast<size_t>(view.stride());
  for (size_t y = 0; y < static_cast<size_t>(view.height); ++y) {
    const uint8_t* src = view.data.data() + y * stride;
    uint8_t* dst = out.pixels.data() + y * w;
    switch (view.layout) {
      case PixelLayout::Grey: std::memcpy(dst, src, w); break;
      case PixelLayout::RGB: LumaRow<3>(src, dst, w); break;
      case PixelLayout::RGBA: LumaRow<4>(src, dst, w); break;
    }
  }
  return out;
}

}  // namespace engine::qr
