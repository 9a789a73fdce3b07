#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/ar/XRCpuImage.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/ar/sim/World.h"
#include "engine/qr/QrReader.h"
#include "engine/qr/QrSymbolInspector.h"
#include "engine/qr/QrWriter.h"

using namespace engine;

namespace {

// The shipped room's camera picture (1280 × 960 RGBA, row 0 the top, as the simulated phone's CPU image gives
// it) at a moment of its scripted path: 8.6 s circles the table's 12 cm code from about a metre, 13 s looks at
// the picture marker on the north wall with no code in view.
sim::CameraImageFrame RenderRoom(float seconds) {
  const std::string room = std::string(QUILLORA_BUILD_ASSETS_DIR) + "/worlds/room.json";
  auto device = std::make_shared<sim::ARSimulator>(sim::LoadWorldFile(room));
  device->SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
  device->Update(seconds);
  auto f = device->AcquireFrame();
  if (!f) throw std::runtime_error("no camera frame");
  return *f;
}

const sim::CameraImageFrame& Frame(bool withCode) {
  static const sim::CameraImageFrame code = RenderRoom(8.6f), empty = RenderRoom(13.0f);
  return withCode ? code : empty;
}

// The app's pass from the CPU image on: the camera-image container's RGB24 conversion with rows reversed (the
// texture the tracker asks for), the decoder's grey copy of it, then detection, decoding and inspection.
std::vector<qr::QrSymbol> AppPass(const XRCpuImage& image, std::vector<uint8_t>& texture) {
  const XRCpuImage::ConversionParams params(image, TextureFormat::RGB24, XRCpuImage::Transformation::MirrorX);
  image.Convert(params, texture);
  qr::QrGreyImage grey = qr::QrGreyImage::From({texture, image.width(), image.height(), qr::PixelLayout::RGB, 0, true});
  return qr::QrReader::Read(grey.view());
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Our whole pass against zxing-cpp's ReadBarcodes on the same frame, interleaved so that load on the machine
// falls on both alike. The benchmark's time is ours; ratio_to_zxing is ours over ReadBarcodes with its default
// options, ratio_to_zxing_qr over ReadBarcodes restricted to QR codes (what our pass asks of it).
void RunAgainstZXing(benchmark::State& state, bool withCode) {
  const sim::CameraImageFrame& f = Frame(withCode);
  auto owner = std::make_shared<std::vector<uint8_t>>(f.rgba);
  XRCpuImage image(owner, *owner, f.width, f.height, f.width * 4, XRCpuImage::Format::RGBA32, 0.0);
  std::vector<uint8_t> texture(static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 3);
  const size_t expected = withCode ? 1 : 0;
  if (AppPass(image, texture).size() != expected) state.SkipWithError("unexpected number of codes in the frame");

  const ZXing::ImageView zview(owner->data(), f.width, f.height, ZXing::ImageFormat::RGBX);
  const ZXing::DecodeHints defaults;
  ZXing::DecodeHints qrOnly;
  qrOnly.setFormats(ZXing::BarcodeFormat::QRCode);
  double ours = 0, zxing = 0, zxingQr = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(AppPass(image, texture));
    const double o = Seconds(t0);
    ours += o;
    t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ZXing::ReadBarcodes(zview, defaults));
    zxing += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ZXing::ReadBarcodes(zview, qrOnly));
    zxingQr += Seconds(t0);
    state.SetIterationTime(o);
  }
  if (zxing > 0) state.counters["ratio_to_zxing"] = ours / zxing;
  if (zxingQr > 0) state.counters["ratio_to_zxing_qr"] = ours / zxingQr;
  const double n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["zxing_ms"] = zxing / n * 1e3;
    state.counters["zxing_qr_ms"] = zxingQr / n * 1e3;
  }
  state.SetLabel(withCode ? "1280x960, one code" : "1280x960, no code");
}

void BM_QrPassFrameWithCode(benchmark::State& state) { RunAgainstZXing(state, true); }
BENCHMARK(BM_QrPassFrameWithCode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QrPassEmptyFrame(benchmark::State& state) { RunAgainstZXing(state, false); }
BENCHMARK(BM_QrPassEmptyFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reader alone on a grey raster in texture row order (no conversion).
void BM_ReadGreyBottomFirst(benchmark::State& state) {
  const sim::CameraImageFrame& f = Frame(true);
  qr::QrGreyImage grey = qr::QrGreyImage::From({f.rgba, f.width, f.height, qr::PixelLayout::RGBA, 0});
  for (int y = 0; y < grey.height / 2; ++y)
    std::swap_ranges(grey.pixels.begin() + y * grey.width, grey.pixels.begin() + (y + 1) * grey.width,
                     grey.pixels.begin() + (grey.height - 1 - y) * grey.width);
  grey.rowsBottomFirst = true;
  if (qr::QrReader::Read(grey.view()).size() != 1) state.SkipWithError("the code is not found in the frame");
  for (auto _ : state) benchmark::DoNotOptimize(qr::QrReader::Read(grey.view()));
}
BENCHMARK(BM_ReadGreyBottomFirst)->Unit(benchmark::kMillisecond);

void BM_InspectMatrixVersion10(benchmark::State& state) {
  qr::QrEncodeOptions o;
  // The fixed version sets the matrix size: version 10 has 17 + 4 × 10 = 57 modules a side, far
  // more than this 43-character text needs.
  o.version = 10;
  o.level = qr::ErrorCorrectionLevel::Q;
  qr::QrMatrix m = qr::QrWriter::Encode("https://example.test/models/bench-model.glb", o);
  for (auto _ : state) benchmark::DoNotOptimize(qr::InspectMatrix(m));
}
BENCHMARK(BM_InspectMatrixVersion10)->Unit(benchmark::kMicrosecond);

}  // namespace
