#include "engine/qr/QrReader.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/qr/QrSymbolInspector.h"

namespace engine::qr {

std::vector<Vector2> QrSymbol::Points() const {
  std::vector<Vector2> points{finderBottomLeft, finderTopLeft, finderTopRight};
  if (alignmentUsed) points.push_back(*alignmentUsed);
  return points;
}

namespace {

ZXing::ImageFormat ToZXing(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Grey: return ZXing::ImageFormat::Lum;
    case PixelLayout::RGB: return ZXing::ImageFormat::RGB;
    case PixelLayout::RGBA: return ZXing::ImageFormat::RGBX;
  }
  return ZXing::ImageFormat::None;
}

std::optional<ErrorCorrectionLevel> LevelFromName(const std::string& name) {
  if (name == "L") return ErrorCorrectionLevel::L;
  if (name == "M") return ErrorCorrectionLevel::M;
  if (name == "Q") return ErrorCorrectionLevel::Q;
  if (name == "H") return ErrorCorrectionLevel::H;
  return std::nullopt;
}

int64_t Ticks() {
  using namespace std::chrono;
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

bool Inside(const std::array<Vector2, 4>& quad, Vector2 p) {
  bool pos = false, neg = false;
  for (size_t i = 0; i < 4; ++i) {
    const Vector2 a = quad[i], b = quad[(i + 1) % 4];
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    pos = pos || cross > 0;
    neg = neg || cross < 0;
  }
  return !(pos && neg);
}

Vector2 Centre(const std::array<Vector2, 4>& q) {
  return {(q[0].x + q[1].x + q[2].x + q[3].x) * 0.25f, (q[0].y + q[1].y + q[2].y + q[3].y) * 0.25f};
}

}  // namespace

std::vector<QrSymbol> QrReader::Read(const QrImageView& image) {
  if (!image.valid()) throw std::invalid_argument("QrReader: the image view does not match its bytes");
  const int stride = image.stride();
  const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.layout);

  struct Found {
    ZXing::Result result;
    std::array<Vector2, 4> corners;
  };
  std::vector<Found> found;
  for (ZXing::Result& r : Detect(image.data.data(), image, stride)) {
    std::array<Vector2, 4> corners;
    for (int i = 0; i < 4; ++i)
      corners[static_cast<size_t>(i)] = {static_cast<float>(r.position()[i].x), static_cast<float>(r.position()[i].y)};
    found.push_back({std::move(r), corners});
  }
  // zxing 1.4 misses mirror images of symbols with an odd mask pattern, and every print seen from the front in
  // a texture with rows bottom first is one: read the raster upside down too and keep what the first pass missed.
  std::vector<uint8_t> flipped(rowBytes * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.data.data() + static_cast<size_t>(image.height - 1 - y) * static_cast<size_t>(stride), rowBytes,
                flipped.data() + static_cast<size_t>(y) * rowBytes);
  const size_t firstPass = found.size();
  for (ZXing::Result& r : Detect(flipped.data(), image, static_cast<int>(rowBytes))) {
    std::array<Vector2, 4> corners;
    for (int i = 0; i < 4; ++i)
      corners[static_cast<size_t>(i)] = {static_cast<float>(r.position()[i].x),
                                         static_cast<float>(image.height - r.position()[i].y)};
    bool seen = false;
    for (size_t k = 0; k < firstPass && !seen; ++k) seen = Inside(found[k].corners, Centre(corners));
    if (!seen) found.push_back({std::move(r), corners});
  }

  std::vector<QrSymbol> symbols;
  for (size_t k = 0; k < found.size(); ++k) {
    const ZXing::Result& r = found[k].result;
    if (!r.isValid() || r.format() != ZXing::BarcodeFormat::QRCode) continue;
    // The second pass saw the raster upside down, which reverses its mirror flag.
    const bool mirrorHint = k < firstPass ? r.isMirrored() : !r.isMirrored();
    std::optional<QrInspection> inspection =
        InspectSymbol(image, found[k].corners, mirrorHint, LevelFromName(r.ecLevel()));
    if (!inspection) continue;
    QrSymbol s;
    s.text = r.text();
    s.bytes.assign(r.bytes().begin(), r.bytes().end());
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
