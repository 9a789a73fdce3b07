// The heavy model (about 200k triangles, 2048 textures): tinygltf's own parse against our parse + validate + unpack.
#include <fstream>
#include <memory>
#include <iterator>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/core/Debug.h"
#include "engine/render/PngDecoder.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"
#include "engine/vrm/GltfImage.h"
#include "engine/vrm/GltfUnpack.h"
#include "engine/vrm/VrmExtension.h"

namespace {

// The file is read once, on the first call, and shared by the benchmarks here. Each of them calls
// this ahead of its timed loop, so the disk read is not measured. A file that can't be opened
// gives an empty vector.
const std::vector<uint8_t>& Heavy() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(QUILLORA_TEST_MODELS_DIR "/heavy.vrm", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

// Returning true tells tinygltf the image was handled. False would make the load fail, so the
// pixels are left out by claiming success.
bool NoDecode(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}
// These four stand in for tinygltf's file access: nothing exists, paths stay as given, reads and
// writes fail. The parse then works from the bytes in memory alone.
bool NoFile(const std::string&, void*) { return false; }
std::string SamePath(const std::string& p, void*) { return p; }
bool NoRead(std::vector<unsigned char>*, std::string*, const std::string&, void*) { return false; }
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

void BM_TinygltfParseOnly(benchmark::State& state) {
  const auto& bytes = Heavy();
  for (auto _ : state) {
    // Loader and model are made inside the loop, so building and freeing them is part of the time.
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&NoDecode, nullptr);
    loader.SetFsCallbacks({&NoFile, &SamePath, &NoRead, &NoWrite, nullptr});
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size())))
      state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(model.buffers.data());
  }
  // Iterations times file size gives a throughput, which can be compared with the other parse
  // benchmarks because they count the same bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ParseValidate(benchmark::State& state) {
  const auto& bytes = Heavy();
  for (auto _ : state) {
    auto doc = engine::vrm::Parse(bytes);
    benchmark::DoNotOptimize(doc.model().meshes.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The same from shared bytes, as the import parses: the BIN chunk is read in place, never copied.
void BM_ParseValidateShared(benchmark::State& state) {
  // Makes one copy of the file before the loop, so that copy is not timed.
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(Heavy());
  for (auto _ : state) {
    auto doc = engine::vrm::Parse(bytes);
    benchmark::DoNotOptimize(doc.model().meshes.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes->size()));
}

// The CPU work on geometry: parse, read the VRM extension, unpack and convert each mesh, unpack
// each skin. No image is decoded here; BM_DecodeTextures measures that.
void BM_ParseValidateUnpack(benchmark::State& state) {
  using namespace engine::vrm;
  const auto& bytes = Heavy();
  for (auto _ : state) {
    const GltfDocument doc = Parse(bytes);
    const VrmExtension vrm = ReadVrm(doc);
    size_t vertices = 0;
    for (size_t m = 0; m < doc.model().meshes.size(); ++m) {
      MeshData mesh = UnpackMesh(doc, static_cast<int>(m));
      // Converts the mesh in place, so it has to follow the unpack. The vertex sum below gives the
      // optimiser a result it must keep.
      ToEngineSpace(mesh);
      for (const auto& p : mesh.primitives) vertices += p.positions.size();
    }
    for (size_t s = 0; s < doc.model().skins.size(); ++s)
      benchmark::DoNotOptimize(UnpackSkin(doc, static_cast<int>(s)));
    benchmark::DoNotOptimize(vertices);
    benchmark::DoNotOptimize(vrm.blendShapeGroups.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeTextures(benchmark::State& state) {
  using namespace engine::vrm;
  // Parsed outside the loop, so only decoding is timed. One iteration goes through all the images,
  // and each result is dropped before the next is decoded.
  const GltfDocument doc = Parse(Heavy());
  for (auto _ : state)
    for (size_t i = 0; i < doc.model().images.size(); ++i)
      benchmark::DoNotOptimize(DecodeImage(doc, static_cast<int>(i)).rgba.data());
}

// The largest image to a texture on a worker's GL context, one texture at a time: decoded whole then uploaded with
// its precomputed chain (argument 0), or streamed into the texture a strip at a time (argument 1); argument 2 is the
// streamed decode alone, its rows going nowhere. The loop runs on one worker thread, whose context is made once.
void BM_ImageToTexture(benchmark::State& state) {
  using namespace engine::vrm;
  // Checked before the worker starts, so a skipped run has no thread to join.
  if (!engine::RenderDevice::EnsureContext()) return state.SkipWithError("no GLES context");
  const GltfDocument doc = Parse(Heavy());
  const auto bytes = doc.ImageBytes(0);
  // The lambda captures by reference, so state, doc and bytes must outlive the thread. The join
  // below ensures that.
  std::thread worker([&] {
    // A GL context is current for one thread, so this must run on the worker itself. It stands
    // before the loop to keep the set-up out of the time.
    engine::RenderDevice::MakeWorkerContextCurrent();
    for (auto _ : state) {
      if (state.range(0) == 2) {
        size_t rows = 0;
        // The size callback accepts any image, and the row callback just adds up the rows it is
        // handed, so the pixels are not stored here.
        engine::PngDecoder::DecodeRows(
            bytes, 8192, [](int, int) { return true; },
            [&](const uint8_t*, int, int n) { rows += static_cast<size_t>(n); });
        benchmark::DoNotOptimize(rows);
      } else if (state.range(0) == 1) {
        benchmark::DoNotOptimize(DecodeImageToTexture(bytes, "image 0", {}, true).texture);
      } else {
        DecodedImage img = DecodeImageBytes(bytes, "image 0", {});
        // The chain must be built before img.rgba is moved from in the call below.
        auto mips = engine::Texture2D::BuildMipChain(img.rgba, img.width, img.height, engine::TextureFormat::RGBA32);
        benchmark::DoNotOptimize(engine::Texture2D::CreateOnWorkerContext(
            img.width, img.height, engine::TextureFormat::RGBA32, std::move(img.rgba), std::move(mips)));
      }
    }
  });
  worker.join();
}

void BM_MetaWithoutThumbnail(benchmark::State& state) {
  const auto& bytes = Heavy();
  for (auto _ : state) benchmark::DoNotOptimize(engine::vrm::ReadVrmMeta(bytes, false).meta.title.size());
}

}  // namespace

BENCHMARK(BM_TinygltfParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseValidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseValidateShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseValidateUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextures)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall time is the measure, so time the worker spends waiting counts as well as its CPU time. The
// count is fixed at five, which gives all three arguments the same number of runs.
BENCHMARK(BM_ImageToTexture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Reported in microseconds where the others use milliseconds, so mind the unit when comparing.
BENCHMARK(BM_MetaWithoutThumbnail)->Unit(benchmark::kMicrosecond);
