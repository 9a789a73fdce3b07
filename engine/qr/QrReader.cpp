/*
 * Turns a raster into a list of decoded QR symbols. Read checks the view, has zxing detect and
 * decode it with the top row first, and maps the corners back to the caller's row order. Each
 * result then goes to InspectSymbol with those corners, a mirror hint and the level; the text
 * comes from zxing, the version, mask, modes and pattern centres from the inspector. A result is
 * returned only when both accept it.
 */
#include "engine/qr/QrReader.h"

#include <ZXing/ReadBarcode.h>

#include <chrono>
#include <stdexcept>

#include "engine/qr/QrSymbolInspector.h"

namespace engine::qr {

std::vector<Vector2> QrSymbol::Points() const {
  // The order is fixed, and the list has three points or four, depending on whether an alignment
  // centre was found.
  std::vector<Vector2> points{finderBottomLeft, finderTopLeft, finderTopRight};
  if (alignmentUsed) points.push_back(*alignmentUsed);
  return points;
}

namespace {

ZXing::ImageFormat ToZXing(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Grey: return ZXing::ImageFormat::Lum;
    case PixelLayout::RGB: return ZXing::ImageFormat::RGB;
    // The fourth byte is skipped, so alpha has no effect on decoding.
    case PixelLayout::RGBA: return ZXing::ImageFormat::RGBX;
  }
  return ZXing::ImageFormat::None;
}

std::optional<ErrorCorrectionLevel> LevelFromName(const std::string& name) {
  if (name == "L") return ErrorCorrectionLevel::L;
  if (name == "M") return ErrorCorrectionLevel::M;
  if (name == "Q") return ErrorCorrectionLevel::Q;
  if (name == "H") return ErrorCorrectionLevel::H;
  // An unknown name gives no level, and the inspector then accepts whichever level it reads.
  return std::nullopt;
}

int64_t Ticks() {
  using namespace std::chrono;
  // One tick is 100 nanoseconds, so a second counts 10,000,000.
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

}  // namespace

namespace {

ZXing::Results Detect(const uint8_t* data, const QrImageView& image, int stride) {
  ZXing::ImageView view(data, image.width, image.height, ToZXing(image.layout), stride);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryRotate(false);
  hints.setTryHarder(true);
  return ZXing::ReadBarcodes(view, hints);
}

}  // namespace

std::vector<QrSymbol> QrReader::Read(const QrImageView& image) {
  if (!image.valid()) throw std::invalid_argument("QrReader: the image view does not match its bytes");
  const bool flip = image.rowsBottomFirst;
  // Bottom-first rows go to zxing as an upright picture through a negative stride: a print seen from the front
  // is then no mirror image, which zxing 1.4 misses for odd masks. No pixel is copied.
  const int stride = image.stride();
  // For bottom-first rows this is the start of the last stored row: with 480 rows of 1920 bytes,
  // offset 479 * 1920 = 919680. The negative stride walks back from there to the first byte.
  const uint8_t* first =
      image.data.data() + (flip ? static_cast<size_t>(image.height - 1) * static_cast<size_t>(stride) : 0);

  struct Found {
    ZXing::Result result;
    std::array<Vector2, 4> corners;
  };
  std::vector<Found> found;
  for (ZXing::Result& r : Detect(first, image, flip ? -stride : stride)) {
    std::array<Vector2, 4> corners;
    for (int i = 0; i < 4; ++i) {
      const float x = static_cast<float>(r.position()[i].x), y = static_cast<float>(r.position()[i].y);
      // Undoes the flip in edge coordinates, hence no - 1: in 480 rows, y = 10 becomes 470. The
      // inspector samples the unflipped raster and needs the corners in its rows.
      corners[static_cast<size_t>(i)] = {x, flip ? static_cast<float>(image.height) - y : y};
    }
    found.push_back({std::move(r), corners});
  }

  std::vector<QrSymbol> symbols;
  for (size_t k = 0; k < found.size(); ++k) {
    const ZXing::Result& r = found[k].result;
    if (!r.isValid() || r.format() != ZXing::BarcodeFormat::QRCode) continue;
    // zxing saw bottom-first rows upside down, which reverses its mirror flag.
    const bool mirrorHint = flip ? !r.isMirrored() : r.isMirrored();
    std::optional<QrInspection> inspection =
        InspectSymbol(image, found[k].corners, mirrorHint, LevelFromName(r.ecLevel()));
    if (!inspection) continue;
    QrSymbol s;
    s.text = r.text();
    // Byte segments as the inspector read them; zxing's for the other modes.
    if (!inspection->info.byteData.empty())
      s.bytes = std::move(inspection->info.byteData);
    else
      s.bytes.assign(r.bytes().begin(), r.bytes().end());
    s.eci = inspection->info.eci;
    s.version = inspection->info.version;
    s.level = inspection->info.level;
    s.mask = inspection->info.mask;
    s.modes = std::move(inspection->info.modes);
    s.readThroughMirrorImage = inspection->readThroughMirrorImage;
    s.isMirrored = !inspection->readThroughMirrorImage;
    s.finderBottomLeft = inspection->finderBottomLeft;
    s.finderTopLeft = inspection->finderTopLeft;
    s.finderTopRight = inspection->finderTopRight;
    s.alignmentCentres = std::move(inspection->alignmentCentres);
    s.alignmentUsed = inspection->alignmentBottomRight;
    s.corners = found[k].corners;
    s.timestamp = Ticks();
    symbols.push_back(std::move(s));
  }
  return symbols;
}

}  // namespace engine::qr
