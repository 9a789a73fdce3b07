/*
 * Encodes text as a QR symbol on a worker, then paints it into an RGBA32 texture on the main
 * thread. The worker leaves one colour a module in a buffer that lives in the coroutine, and the
 * main thread enlarges each module to a square of pixels. Texture creation and the write to the
 * shared member happen only after the switch back.
 */
#include "src/markers/QRCodeEncoder.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/math/Color.h"
#include "engine/qr/QrWriter.h"
#include "engine/tasks/Awaitables.h"

namespace quillora {

using namespace engine;

Task<std::shared_ptr<Texture2D>> QRCodeEncoder::CreateQRCodeImageTexture(
    std::string text, int qrCodeVersion, std::optional<qr::ErrorCorrectionLevel> errorCorrectionLevel, int maskPattern,
    int scale, std::optional<StoredData> stored) {
  // A zero scale would make an empty, invalid texture and call it a success.
  if (scale < 1) throw std::invalid_argument("QRCodeEncoder: scale must be at least 1");
  qr::QrEncodeOptions options;
  options.level = errorCorrectionLevel;
  if (qrCodeVersion >= 1 && qrCodeVersion <= 40) options.version = qrCodeVersion;
  if (maskPattern >= 0 && maskPattern <= 7) options.mask = maskPattern;
  if (stored) {
    options.mode = stored->mode;
    options.eci = stored->eci;
    // Only a byte segment is written from its stored bytes; for other modes the writer works from
    // the text.
    if (stored->mode == qr::SegmentMode::Byte) options.bytes = std::move(stored->bytes);
  }

  // One colour a module, rows of the symbol from the bottom one up.
  using Rgba = std::array<uint8_t, 4>;
  std::vector<Rgba> colours;
  std::exception_ptr failure;
  co_await SwitchToThreadPool();
  try {
    qr::QrMatrix m = qr::QrWriter::Encode(text, options);
    colours.resize(static_cast<size_t>(m.size) * static_cast<size_t>(m.size));
    constexpr Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
    // Texture rows run bottom first, so the rows are flipped: with 21 modules, y = 0 reads symbol
    // row 20.
    for (int y = 0; y < m.size; ++y)
      for (int x = 0; x < m.size; ++x)
        colours[static_cast<size_t>(y) * static_cast<size_t>(m.size) + static_cast<size_t>(x)] =
            m.at(x, m.size - 1 - y) ? black : white;
  } catch (...) {
    failure = std::current_exception();
  }
  // Back on the main thread also with a failure, so the caller never unwinds on a worker.
  co_await SwitchToMainThread();
  if (failure) std::rethrow_exception(failure);

  // The matrix is gone by now, so its side comes from the colour count: 441 colours give 21
  // modules, and a scale of 10 gives 210 pixels a side.
  const int modules = static_cast<int>(std::nearbyint(std::sqrt(static_cast<float>(colours.size()))));
  const int side = modules * scale;
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
  // Integer division repeats modules: at scale 10, pixels 0 to 9 take module 0 and pixel 10 takes
  // module 1.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      std::memcpy(&pixels[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4],
                  colours[static_cast<size_t>(modules * (y / scale) + (x / scale))].data(), 4);
  auto texture = Texture2D::CreateFromRawData(side, side, TextureFormat::RGBA32, false, std::move(pixels));
  if (!texture || !texture->valid()) throw std::runtime_error("QRCodeEncoder: the texture could not be made");
  // Set only on success, so a failed call leaves the earlier texture in place.
  resultTexture = texture;
  texture->Apply(false);
  co_return texture;
}

}  // namespace quillora
