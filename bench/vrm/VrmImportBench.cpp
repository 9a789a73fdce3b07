// The heavy model from bytes to scene objects, with the share of it spent on the main thread, and the resident
// memory it takes (peak, and after repeated load/unload cycles).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/RenderDevice.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/vrm/VRMImporterContext.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<uint8_t>& HeavyBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::ifstream in(std::string(QUILLORA_TEST_MODELS_DIR) + "/heavy.vrm", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

double StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size()));
  return 0;
}

struct LoadTimes {
  double total = 0, main = 0;
};

// Parse on the calling (main) thread, then the import; the frames the main thread runs are timed apart from the
// waits for worker results.
std::shared_ptr<engine::vrm::RuntimeGltfInstance> Import(LoadTimes& t, bool mipmaps = true) {
  const auto start = Clock::now();
  engine::vrm::ImporterSettings settings;
  settings.mipmaps = mipmaps;
  auto ctx = std::make_unique<engine::vrm::VRMImporterContext>(engine::vrm::VrmData::Parse(HeavyBytes()), settings);
  auto task = ctx->LoadAsync();
  double main = std::chrono::duration<double>(Clock::now() - start).count();
  while (!task.IsCompleted()) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(50));
    const auto f = Clock::now();
    engine::PlayerLoop::Step();
    main += std::chrono::duration<double>(Clock::now() - f).count();
  }
  t.total = std::chrono::duration<double>(Clock::now() - start).count();
  t.main = main;
  return task.GetResult();
}

void BM_ImportHeavyToScene(benchmark::State& state) {
  engine::Debug::SetConsoleEnabled(false);
  if (HeavyBytes().empty()) return state.SkipWithError("heavy.vrm missing");
  if (!engine::RenderDevice::EnsureContext()) return state.SkipWithError("no GLES context");
  double total = 0, main = 0;
  for (auto _ : state) {
    LoadTimes t;
    auto instance = Import(t, state.range(0) != 0);
    state.SetIterationTime(t.total);
    total += t.total, main += t.main;
    state.PauseTiming();
    instance->Dispose();
    state.ResumeTiming();
  }
  state.counters["main_thread_share"] = main / total;
  state.counters["file_MB"] = HeavyBytes().size() / 1e6;
}

// One run: peak resident growth over one load as a multiple of the file size; resident memory after 20
// load/unload cycles against the value after the first.
void BM_ImportHeavyMemory(benchmark::State& state) {
  engine::Debug::SetConsoleEnabled(false);
  if (HeavyBytes().empty()) return state.SkipWithError("heavy.vrm missing");
  if (!engine::RenderDevice::EnsureContext()) return state.SkipWithError("no GLES context");
  for (auto _ : state) {
    LoadTimes t;
    Import(t)->Dispose();  // warm: shader programs, driver pools
    std::ofstream("/proc/self/clear_refs") << "5";
    const double base = StatusKb("VmRSS:");
    Import(t)->Dispose();
    const double peak = StatusKb("VmHWM:");
    const double afterFirst = StatusKb("VmRSS:");
    for (int i = 1; i < 20; ++i) Import(t)->Dispose();
    const double afterTwenty = StatusKb("VmRSS:");
    const double fileKb = HeavyBytes().size() / 1024.0;
    state.counters["peak_over_file"] = (peak - base) / fileKb;
    state.counters["rss20_over_rss1"] = afterTwenty / afterFirst;
  }
}

}  // namespace

// Argument: 1 with mipmap chains (the default), 0 without.
BENCHMARK(BM_ImportHeavyToScene)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ImportHeavyMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
