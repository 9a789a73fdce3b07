#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

#include "engine/ar/sim/ARSimulator.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/qr/QrReader.h"
#include "engine/qr/QrSymbolInspector.h"
#include "engine/qr/QrWriter.h"

using namespace engine;

namespace {

// One 1280 × 960 camera frame of a room's table with a 12 cm code, seen from 45 cm at a slant, as the simulated
// phone's CPU image gives it (RGBA, row 0 the top).
const sim::CameraImageFrame& CameraFrame() {
  static const sim::CameraImageFrame frame = [] {
    auto device = std::make_shared<sim::ARSimulator>(sim::ParseWorld(R"({
      "surfaces": [{"name": "table", "size": [1.2, 0.8], "position": [0, 0.7, 0.5], "colour": "#8a7355"},
                   {"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#606060"}],
      "prints": [{"name": "code", "kind": "qr", "surface": "table", "position": [0.05, 0.0], "rotation": 15,
                  "width": 0.12, "text": "https://example.test/models/bench-model.glb", "margin": 4}],
      "device": {"camera": {"imageSize": [1280, 960], "horizontalFov": 60}},
      "camera": {"waypoints": [{"time": 0, "position": [0, 1.05, 0.2], "rotation": [60, 0, 0]}]}
    })"));
    device->SetCameraImageSource(std::make_unique<sim::SoftwareCameraImageSource>());
    device->Update(1.0f / 30.0f);
    auto f = device->AcquireFrame();
    if (!f) throw std::runtime_error("no camera frame");
    return *f;
  }();
  return frame;
}

void BM_ReadCameraFrameRGBA(benchmark::State& state) {
  const sim::CameraImageFrame& f = CameraFrame();
  qr::QrImageView view{f.rgba, f.width, f.height, qr::PixelLayout::RGBA, 0};
  if (qr::QrReader::Read(view).size() != 1) state.SkipWithError("the code is not found in the frame");
  for (auto _ : state) benchmark::DoNotOptimize(qr::QrReader::Read(view));
  state.SetLabel("1280x960, one code");
}
BENCHMARK(BM_ReadCameraFrameRGBA)->Unit(benchmark::kMillisecond);

void BM_ReadCameraFrameRGB(benchmark::State& state) {
  const sim::CameraImageFrame& f = CameraFrame();
  std::vector<uint8_t> rgb;
  rgb.reserve(f.rgba.size() / 4 * 3);
  for (size_t i = 0; i < f.rgba.size(); i += 4)
    rgb.insert(rgb.end(), f.rgba.begin() + static_cast<long>(i), f.rgba.begin() + static_cast<long>(i) + 3);
  qr::QrImageView view{rgb, f.width, f.height, qr::PixelLayout::RGB, 0};
  if (qr::QrReader::Read(view).size() != 1) state.SkipWithError("the code is not found in the frame");
  for (auto _ : state) benchmark::DoNotOptimize(qr::QrReader::Read(view));
}
BENCHMARK(BM_ReadCameraFrameRGB)->Unit(benchmark::kMillisecond);

// zxing's own detection and decoding, one pass: what the reader costs without its upside-down pass and inspector.
void BM_ZXingOnePassRGBA(benchmark::State& state) {
  const sim::CameraImageFrame& f = CameraFrame();
  ZXing::ImageView view(f.rgba.data(), f.width, f.height, ZXing::ImageFormat::RGBX);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  hints.setTryRotate(false);
  for (auto _ : state) benchmark::DoNotOptimize(ZXing::ReadBarcodes(view, hints));
}
BENCHMARK(BM_ZXingOnePassRGBA)->Unit(benchmark::kMillisecond);

void BM_ReadEmptyFrame(benchmark::State& state) {
  std::vector<uint8_t> grey(1280 * 960, 128);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(96 + (i * 2654435761u >> 27));
  qr::QrImageView view{grey, 1280, 960, qr::PixelLayout::Grey, 0};
  for (auto _ : state) benchmark::DoNotOptimize(qr::QrReader::Read(view));
}
BENCHMARK(BM_ReadEmptyFrame)->Unit(benchmark::kMillisecond);

void BM_InspectMatrixVersion10(benchmark::State& state) {
  qr::QrEncodeOptions o;
  o.version = 10;
  o.level = qr::ErrorCorrectionLevel::Q;
  qr::QrMatrix m = qr::QrWriter::Encode("https://example.test/models/bench-model.glb", o);
  for (auto _ : state) benchmark::DoNotOptimize(qr::InspectMatrix(m));
}
BENCHMARK(BM_InspectMatrixVersion10)->Unit(benchmark::kMicrosecond);

}  // namespace
