/*
 * Decodes one picture at a time and draws the decoded code again as a texture. Update takes the
 * latest camera image, or the debug picture when there is no camera, and starts the read. The read
 * copies the pixels on the main thread, decodes them on the thread pool and comes back to the main
 * thread before it touches textures or members. Until it ends no new image is acquired, so the
 * preview holds the picture being decoded.
 */
#include "src/markers/GetCameraImage.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/ar/XRCpuImage.h"
#include "engine/qr/QrReader.h"
#include "engine/qr/QrWriter.h"
#include "engine/tasks/Awaitables.h"

namespace quillora {

using namespace engine;

void GetCameraImage::Update() {
  // A task that was never started is not valid and lets the first update through; a finished one,
  // failed or not, makes room for the next.
  if (ReadQRCodeTask.Valid() && !ReadQRCodeTask.IsCompleted()) return;
  std::shared_ptr<Texture2D> source;
  ARCameraManager* manager = arCameraManager.get();
  if (manager && manager->subsystem()) {
    XRCpuImage image;
    // With a camera but no new image the frame is skipped; the debug picture is not used instead.
    if (!manager->TryAcquireLatestCpuImage(image)) return;
    // Made once at the first image's size, never resized.
    if (!cameraImageTexture)
      cameraImageTexture = Texture2D::Create(image.width(), image.height(), TextureFormat::RGBA32, false);
    const XRCpuImage::ConversionParams params(image, TextureFormat::RGBA32, XRCpuImage::Transformation::MirrorY);
    try {
      image.Convert(params, cameraImageTexture->GetRawTextureData());
    } catch (...) {
      // The acquired image has to be given back on the failure path as well as after a normal
      // conversion.
      image.Dispose();
      throw;
    }
    image.Dispose();
    cameraImageTexture->Apply(false);
    if (RawImage* preview = rawImage.get()) preview->setTexture(cameraImageTexture);
    source = cameraImageTexture;
  } else {
    source = debugTexture;
  }
  if (!source) return;
  ReadQRCodeTask = ReadQRCode(std::move(source)).Preserve();
  Forget(ReadQRCodeTask);
}

Task<void> GetCameraImage::ReadQRCode(std::shared_ptr<Texture2D> texture) {
  // The component may be destroyed while the decoding runs, so it is tested through this reference
  // before any member is used again.
  Ref<GetCameraImage> self(this);
  if (!texture->isReadable() || texture->format() != TextureFormat::RGBA32)
    throw std::invalid_argument("GetCameraImage: the picture is no readable RGBA32 texture");
  std::span<const uint8_t> raw = std::as_const(*texture).GetRawTextureData();
  // The worker reads this copy and never the texture, whose reference is dropped before the thread
  // switch.
  std::vector<uint8_t> pixels(raw.begin(), raw.end());
  const int width = texture->width(), height = texture->height();
  texture.reset();

  co_await SwitchToThreadPool();
  std::string text;
  std::exception_ptr failure;
  try {
    std::vector<qr::QrSymbol> symbols = qr::QrReader::Read({pixels, width, height, qr::PixelLayout::RGBA, 0});
    if (!symbols.empty()) text = symbols.front().text;
  } catch (...) {
    // A catch block cannot contain co_await, so the exception is carried over to the main thread
    // and thrown again there.
    failure = std::current_exception();
  }
  co_await SwitchToMainThread();
  if (failure) std::rethrow_exception(failure);
  // No symbol and an empty text end alike, leaving the last drawn code in place.
  if (text.empty() || !self) co_return;

  // The code drawn again, stretched over 256 × 256 pixels without margin, upright in the texture.
  const qr::QrMatrix m = qr::QrWriter::Encode(text);
  std::vector<uint8_t> out(static_cast<size_t>(kOutputSide) * kOutputSide * 4);
  for (int row = 0; row < kOutputSide; ++row)
    for (int x = 0; x < kOutputSide; ++x) {
      // Rows are flipped because texture row 0 is the bottom. With 21 modules, row 255 gives
      // module 0 and row 0 gives 255 * 21 / 256 = 20; multiplying before dividing keeps the index
      // below m.size and makes modules 12 or 13 pixels wide.
      const int my = (kOutputSide - 1 - row) * m.size / kOutputSide, mx = x * m.size / kOutputSide;
      const uint8_t v = m.at(mx, my) ? 0 : 255;
      uint8_t* p = &out[(static_cast<size_t>(row) * kOutputSide + static_cast<size_t>(x)) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  if (!qrCodeOutputTexture)
    qrCodeOutputTexture = Texture2D::Create(kOutputSide, kOutputSide, TextureFormat::RGBA32, false);
  std::span<uint8_t> dst = qrCodeOutputTexture->GetRawTextureData();
  std::copy(out.begin(), out.end(), dst.begin());
  qrCodeOutputTexture->Apply(false);
  if (RawImage* preview = qrCodeImage.get()) preview->setTexture(qrCodeOutputTexture);
}

}  // namespace quillora
