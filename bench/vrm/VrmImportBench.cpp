// The heavy model from bytes to scene objects, with the share of it spent on the main thread, and the resident
// memory it takes (peak, and after repeated load/unload cycles).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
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

std::shared_ptr<const std::vector<uint8_t>> ReadFile(const std::string& path) {
  // Read at its exact size: a vector grown by appending holds up to twice the file.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  auto bytes = std::make_shared<std::vector<uint8_t>>(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return bytes;
}

const std::shared_ptr<const std::vector<uint8_t>>& HeavyFile() {
  static const auto bytes = ReadFile(std::string(QUILLORA_TEST_MODELS_DIR) + "/heavy.vrm");
  return bytes;
}
// The built-in avatar: a small model, where fixed costs of the import show.
const std::shared_ptr<const std::vector<uint8_t>>& AvatarFile() {
  static const auto bytes = ReadFile(std::string(QUILLORA_ASSETS_DIR) + "/Tessaline.vrm");
  return bytes;
}
const std::vector<uint8_t>& HeavyBytes() { return *HeavyFile(); }

double StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size()));
  return 0;
}

struct LoadTimes {
  double total = 0, main = 0, cpu = 0;  // cpu: every thread of the process together
};

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs frames until the task ends; the frames the main thread runs are timed apart from the waits for workers.
template <class T>
T RunFrames(engine::Task<T> task, double& main) {
  while (!task.IsCompleted()) {
    engine::TaskScheduler::WaitForMainThreadWork(std::chrono::milliseconds(50));
    const auto f = Clock::now();
    engine::PlayerLoop::Step();
    main += std::chrono::duration<double>(Clock::now() - f).count();
  }
  return task.GetResult();
}

// Bytes in memory to scene objects: the parse on the worker (the first image decodes starting beside it), then
// the import.
std::shared_ptr<engine::vrm::RuntimeGltfInstance> Import(
    LoadTimes& t, engine::vrm::ImporterSettings settings = {},
    const std::shared_ptr<const std::vector<uint8_t>>& file = HeavyFile()) {
  const auto start = Clock::now();
  const double cpuStart = ProcessCpuSeconds();
  double main = 0;
  auto mark = Clock::now();
  auto load = engine::vrm::VRMImporterContext::ParseAndLoadAsync(file, "model.vrm", settings);
  main += std::chrono::duration<double>(Clock::now() - mark).count();
  auto loaded = RunFrames(std::move(load), main);
  t.total = std::chrono::duration<double>(Clock::now() - start).count();
  t.cpu = ProcessCpuSeconds() - cpuStart;
  t.main = main;
  return loaded.instance;
}

void BM_ImportHeavyToScene(benchmark::State& state) {
  engine::Debug::SetConsoleEnabled(false);
  if (HeavyBytes().empty()) return state.SkipWithError("heavy.vrm missing");
  if (!engine::RenderDevice::EnsureContext()) return state.SkipWithError("no GLES context");
  double total = 0, main = 0;
  for (auto _ : state) {
    LoadTimes t;
    engine::vrm::ImporterSettings settings;
    settings.mipmaps = state.range(0) != 0;
    settings.imagesInFlight = static_cast<int>(state.range(1));
    auto instance = Import(t, settings);
    state.SetIterationTime(t.total);
    total += t.total, main += t.main;
    state.PauseTiming();
    instance->Dispose();
    state.ResumeTiming();
  }
  state.counters["main_thread_share"] = main / total;
  state.counters["file_MB"] = HeavyBytes().size() / 1e6;
}

// The built-in avatar from bytes to scene objects with the default settings; its anchor is tinygltf's default load
// of the same bytes (bench_vrm_anchor's BM_TinygltfDefaultAvatar).
void BM_ImportAvatarToScene(benchmark::State& state) {
  engine::Debug::SetConsoleEnabled(false);
  if (AvatarFile()->empty()) return state.SkipWithError("Tessaline.vrm missing");
  if (!engine::RenderDevice::EnsureContext()) return state.SkipWithError("no GLES context");
  LoadTimes warm;
  Import(warm, {}, AvatarFile())->Dispose();  // shader programs, driver pools
  double total = 0, main = 0, cpu = 0;
  for (auto _ : state) {
    LoadTimes t;
    auto instance = Import(t, {}, AvatarFile());
    state.SetIterationTime(t.total);
    total += t.total, main += t.main, cpu += t.cpu;
    state.PauseTiming();
    instance->Dispose();
    engine::PlayerLoop::Step();
    state.ResumeTiming();
  }
  state.counters["main_thread_share"] = main / total;
  state.counters["all_threads_cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
  state.counters["file_MB"] = AvatarFile()->size() / 1e6;
}

// Samples VmRSS every millisecond on its own thread and keeps the highest value: the kernel updates VmHWM only
// lazily (at unmaps), so it cannot bound a peak inside one load.
class RssSampler {
 public:
  RssSampler()
      : thread_([this] {
          while (!stop_.load()) {
            const double v = StatusKb("VmRSS:");
            if (v > peak_.load()) peak_.store(v);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~RssSampler() { Stop(); }
  double Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return std::max(peak_.load(), StatusKb("VmRSS:"));
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<double> peak_{0};
  std::thread thread_;
};

// Disposes the instance and counts the meshes, textures and materials it made that are still alive after it.
int DisposeCountingSurvivors(const std::shared_ptr<engine::vrm::RuntimeGltfInstance>& instance) {
  std::vector<std::weak_ptr<const void>> assets;
  for (const auto& m : instance->Meshes()) assets.emplace_back(m);
  for (const auto& t : instance->Textures()) assets.emplace_back(t);
  for (const auto& m : instance->Materials()) assets.emplace_back(m);
  instance->Dispose();
  engine::PlayerLoop::Step();  // let deferred destruction run
  int alive = 0;
  for (const auto& a : assets) alive += a.expired() ? 0 : 1;
  return alive;
}

// One run: resident growth during one load (peak over the value before it, the file's bytes already in memory) and
// the peak itself, both as multiples of the file size; resident memory after 20 load/unload cycles against the value
// after the first; meshes, textures and materials still alive after their instance was disposed.
void BM_ImportHeavyMemory(benchmark::State& state) {
  engine::Debug::SetConsoleEnabled(false);
  if (HeavyBytes().empty()) return state.SkipWithError("heavy.vrm missing");
  if (!engine::RenderDevice::EnsureContext()) return state.SkipWithError("no GLES context");
  engine::vrm::ImporterSettings settings;
  settings.imagesInFlight = static_cast<int>(state.range(0));
  for (auto _ : state) {
    LoadTimes t;
    int survivors = DisposeCountingSurvivors(Import(t, settings));  // warm: shader programs, driver pools
    const double base = StatusKb("VmRSS:");
    RssSampler sampler;
    auto first = Import(t, settings);
    const double peak = sampler.Stop();
    // What the textures take in the GL's storage: on this software renderer that memory is the process's own, where a
    // phone's GPU driver keeps it apart.
    double gpuKb = 0;
    for (const auto& tex : first->Textures()) {
      const double level0 = static_cast<double>(tex->width()) * tex->height() * 4 / 1024.0;
      gpuKb += tex->mipmapCount() > 1 ? level0 * 4 / 3 : level0;
    }
    survivors += DisposeCountingSurvivors(first);
    const double afterFirst = StatusKb("VmRSS:");
    for (int i = 1; i < 20; ++i) survivors += DisposeCountingSurvivors(Import(t, settings));
    const double afterTwenty = StatusKb("VmRSS:");
    const double fileKb = static_cast<double>(HeavyBytes().size()) / 1024.0;
    state.counters["peak_growth_over_file"] = (peak - base) / fileKb;
    state.counters["peak_rss_over_file"] = peak / fileKb;
    state.counters["gpu_textures_over_file"] = gpuKb / fileKb;
    state.counters["peak_growth_without_gpu_textures_over_file"] = (peak - base - gpuKb) / fileKb;
    state.counters["rss_MB_before"] = base / 1024.0;
    state.counters["rss20_over_rss1"] = afterTwenty / afterFirst;
    state.counters["assets_alive_after_dispose"] = survivors;
  }
}

}  // namespace

// Arguments: mipmap chains (1, the default) or not (0); decoded images in flight (4 is the default).
BENCHMARK(BM_ImportHeavyToScene)
    ->Args({1, 4})
    ->Args({0, 4})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_ImportAvatarToScene)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);
// Argument: decoded images in flight.
BENCHMARK(BM_ImportHeavyMemory)->Arg(4)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
