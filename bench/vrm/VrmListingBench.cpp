// What listing one model costs: the list's read (header, JSON chunk, thumbnail) against the whole-file parse the menu
// made before, for the heavy model and for a 2 GB file (the heavy model with 2 GB of tail; sparse, so no disk).
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/core/Debug.h"
#include "engine/vrm/VrmData.h"
#include "engine/vrm/VrmListing.h"

namespace fs = std::filesystem;

namespace {

const std::string& Heavy() {
  static const std::string path = QUILLORA_TEST_MODELS_DIR "/heavy.vrm";
  return path;
}

const std::string& Huge() {
  static const std::string path = [] {
    const fs::path p = fs::temp_directory_path() / ("quillora-bench-huge-" + std::to_string(::getpid()) + ".vrm");
    fs::copy_file(Heavy(), p, fs::copy_options::overwrite_existing);
    fs::resize_file(p, uint64_t{2} << 30);
    std::atexit([] { fs::remove(Huge()); });
    return p.string();
  }();
  return path;
}

void BM_ListHeavy(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engine::vrm::VrmListing::Read(Heavy()));
}
void BM_ParseWholeHeavy(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engine::vrm::VrmData::ParseFile(Heavy()));
}
void BM_ListHuge(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(engine::vrm::VrmListing::Read(Huge()));
}
// The menu's read before: the whole file into memory, then the parse (which refuses the tail).
void BM_ParseWholeHuge(benchmark::State& state) {
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(engine::vrm::VrmData::ParseFile(Huge()));
    } catch (const std::exception&) {}
  }
}

}  // namespace

BENCHMARK(BM_ListHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWholeHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListHuge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWholeHuge)->Unit(benchmark::kMillisecond)->Iterations(2);
