// Reader and symbol inspector over arbitrary bytes.
//   byte 0: what to run: even = the reader on a raster, odd = the inspector on a module matrix and a quad
//   raster:  byte 1 width (1..160), byte 2 height (1..160), byte 3 layout (grey, RGB, RGBA), then the pixels
//            (missing ones light); a seed is a qrcodegen render in this form
//   matrix:  byte 1 version (1..40), bytes 2..9 the quad's corners as four (x, y) byte pairs scaled by 2, then the
//            modules, one bit each, row by row; the raster is the matrix drawn at 2 pixels a module
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/qr/QrReader.h"
#include "engine/qr/QrSymbolInspector.h"

using namespace engine::qr;

namespace {

void Raster(const uint8_t* data, size_t size) {
  if (size < 4) return;
  const int w = 1 + data[1] % 160, h = 1 + data[2] % 160;
  const PixelLayout layouts[] = {PixelLayout::Grey, PixelLayout::RGB, PixelLayout::RGBA};
  const PixelLayout layout = layouts[data[3] % 3];
  std::vector<uint8_t> pixels(static_cast<size_t>(w * h * static_cast<int>(layout)), 255);
  for (size_t i = 4; i < size && i - 4 < pixels.size(); ++i) pixels[i - 4] = data[i];
  // Rows either way round, and the grey copy the app reads.
  const QrImageView view{pixels, w, h, layout, 0, (data[0] & 4) != 0};
  const QrGreyImage grey = QrGreyImage::From(view);
  for (const QrSymbol& s : QrReader::Read((data[0] & 8) ? grey.view() : view)) {
    // Touch everything reported.
    volatile size_t sink = s.text.size() + s.modes.size() + s.Points().size();
    (void)sink;
  }
}

void Matrix(const uint8_t* data, size_t size) {
  if (size < 10) return;
  const int version = 1 + data[1] % 40;
  QrMatrix m(SymbolSize(version));
  size_t bit = 0;
  const uint8_t* bits = data + 10;
  const size_t nbits = (size - 10) * 8;
  for (int y = 0; y < m.size; ++y)
    for (int x = 0; x < m.size; ++x, ++bit) m.set(x, y, bit < nbits && ((bits[bit >> 3] >> (bit & 7)) & 1));
  (void)InspectMatrix(m);

  QrGreyImage img;
  img.width = img.height = m.size * 2;
  img.pixels.assign(static_cast<size_t>(img.width * img.height), 255);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (m.at(x / 2, y / 2)) img.pixels[static_cast<size_t>(y * img.width + x)] = 0;
  std::array<engine::Vector2, 4> corners;
  for (size_t i = 0; i < 4; ++i) corners[i] = {data[2 + 2 * i] * 2.0f, data[3 + 2 * i] * 2.0f};
  (void)InspectSymbol(img.view(), corners, (data[0] & 2) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    Matrix(data, size);
  } else {
    Raster(data, size);
  }
  return 0;
}
