/*
 * Turns a readable texture into a list of decoded QR symbols, and gives a symbol's contents the
 * equality and hash they need as a map key. The grey conversion is made before the first
 * suspension, so the worker touches only that grey copy. Reading and building the results run on
 * the thread pool. A filled list and any failure from the reader go back to the main thread, while
 * an empty outcome ends on the worker.
 */
#include "src/markers/QRCodeDecoder.h"

#include <stdexcept>

#include "engine/qr/QrReader.h"
#include "engine/tasks/Awaitables.h"

namespace quillora {

using namespace engine;

bool QRCodeDecoder::QRCodeContents::operator==(const QRCodeContents& o) const {
  return text == o.text && qrCodeVerstion == o.qrCodeVerstion &&
         qr::FormatBits(errorCorrectionLevel) == qr::FormatBits(o.errorCorrectionLevel) &&
         maskPattern == o.maskPattern && isMirrored == o.isMirrored && modeNameList == o.modeNameList;
}

// Mixes the same six fields that operator== compares, so equal contents hash alike. Each step
// folds in the running value, so the order of the modes counts too.
size_t QRCodeDecoder::QRCodeContents::GetHashCode() const {
  size_t h = std::hash<std::string>{}(text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(static_cast<size_t>(qrCodeVerstion));
  mix(static_cast<size_t>(qr::FormatBits(errorCorrectionLevel)));
  mix(static_cast<size_t>(maskPattern));
  mix(isMirrored ? 1u : 0u);
  for (qr::SegmentMode m : modeNameList) mix(static_cast<size_t>(m));
  return h;
}

const std::map<TextureFormat, qr::PixelLayout>& QRCodeDecoder::CorrespondFormat() {
  static const std::map<TextureFormat, qr::PixelLayout> table = {
      {TextureFormat::RGBA32, qr::PixelLayout::RGBA},
      {TextureFormat::RGB24, qr::PixelLayout::RGB},
  };
  return table;
}

Task<std::optional<std::vector<QRCodeDecoder::QRCodeResult>>> QRCodeDecoder::DecodeQRCode(
    std::shared_ptr<Texture2D> texture) {
  if (!texture) throw std::invalid_argument("QRCodeDecoder: no texture");
  if (!texture->isReadable()) throw std::runtime_error("QRCodeDecoder: the texture's pixels are not readable");
  // The copy the worker reads is the frame's one grey conversion; zxing and the inspector both read it.
  std::span<const uint8_t> raw = std::as_const(*texture).GetRawTextureData();
  const int width = texture->width(), height = texture->height();
  auto layout = CorrespondFormat().find(texture->format());
  // Stays empty for a format outside the table. The error is raised inside the try below, so it
  // takes the same way back as a reader failure.
  std::optional<qr::QrGreyImage> grey;
  if (layout != CorrespondFormat().end())
    grey = qr::QrGreyImage::From({raw, width, height, layout->second, 0, /*rowsBottomFirst=*/true});
  // Otherwise the coroutine's frame would hold the texture through the whole decode; `raw` must
  // not be read after this.
  texture.reset();

  co_await SwitchToThreadPool();
  std::vector<qr::QrSymbol> symbols;
  // A catch block cannot contain co_await, so the exception is carried out of it before the thread
  // switch.
  std::exception_ptr failure;
  try {
    if (!grey) throw std::invalid_argument("QRCodeDecoder: unsupported texture format");
    // Texture rows run bottom first; the reader looks at the picture upright and reports stored rows.
    symbols = qr::QrReader::Read(grey->view());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Failures reach the caller on the main thread, so it never unwinds on a worker.
    co_await SwitchToMainThread();
    std::rethrow_exception(failure);
  }
  if (symbols.empty()) co_return std::nullopt;

  std::vector<QRCodeResult> results;
  results.reserve(symbols.size());
  for (qr::QrSymbol& s : symbols) {
    QRCodeResult r;
    r.timestamp = s.timestamp;
    r.positions = s.Points();
    r.qrCodeContents = {std::move(s.text), s.version, s.level, s.mask, s.isMirrored, std::move(s.modes)};
    r.bytes = std::move(s.bytes);
    r.eci = s.eci;
    results.push_back(std::move(r));
  }
  co_await SwitchToMainThread();
  co_return results;
}

}  // namespace quillora
