// The anchors for the heavy model's import: tinygltf's own parse of the same bytes, as the Debian libtinygltf.so
// does it out of the box (every image decoded with stb) and with image loading switched off.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

namespace {

std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::vector<unsigned char>& Heavy() {
  static const std::vector<unsigned char> bytes = ReadFile(QUILLORA_TEST_MODELS_DIR "/heavy.vrm");
  return bytes;
}
const std::vector<unsigned char>& Avatar() {
  static const std::vector<unsigned char> bytes = ReadFile(QUILLORA_ASSETS_DIR "/Tessaline.vrm");
  return bytes;
}

bool NoDecode(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

void Load(benchmark::State& state, bool decodeImages, const std::vector<unsigned char>& bytes = Heavy()) {
  if (bytes.empty()) return state.SkipWithError("model file missing");
  size_t decoded = 0, buffered = 0;
  for (auto _ : state) {
    tinygltf::TinyGLTF loader;
    if (!decodeImages) loader.SetImageLoader(&NoDecode, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size())))
      return state.SkipWithError(err.c_str());
    decoded = 0;
    for (const auto& img : model.images) decoded += img.image.size();
    buffered = 0;
    for (const auto& b : model.buffers) buffered += b.data.size();
    benchmark::DoNotOptimize(model.buffers.data());
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["decoded_MB"] = static_cast<double>(decoded) / 1e6;
  state.counters["buffers_MB"] = static_cast<double>(buffered) / 1e6;
}

// (a) LoadBinaryFromMemory with the library's default image loader.
void BM_TinygltfDefault(benchmark::State& state) { Load(state, true); }
// (b) The same without image decoding.
void BM_TinygltfNoImages(benchmark::State& state) { Load(state, false); }
// (c) The built-in avatar with the default image loader: the anchor of bench_vrm's BM_ImportAvatarToScene.
void BM_TinygltfDefaultAvatar(benchmark::State& state) { Load(state, true, Avatar()); }

}  // namespace

// Without images first: after the default run the heap holds enough freed pages that the buffer copy no longer
// faults them in, which makes the parse look several times faster than a cold load is.
BENCHMARK(BM_TinygltfNoImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinygltfDefault)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TinygltfDefaultAvatar)->Unit(benchmark::kMillisecond)->MinTime(1);
