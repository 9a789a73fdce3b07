// The real default scene (the packaged room, the device's screen) headless, as `quillora --headless` runs it:
// a frame's main-thread time split by where it goes, after the avatar has loaded and been called.
#include <benchmark/benchmark.h>

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/SceneBuilder.h"
#include "engine/ar/sim/SimulatorSetup.h"
#include "engine/ar/sim/World.h"
#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/render/Display.h"
#include "engine/render/RenderDevice.h"
#include "engine/tasks/ThreadPool.h"
#include "engine/ui/UISystem.h"

namespace {

using engine::FrameProfile;
using Clock = std::chrono::steady_clock;

constexpr float kDelta = 1.0f / 60.0f;
// The scripted path has loaded the avatar, called her and looked at the table's QR code by then.
constexpr int kWarmFrames = 300;

std::string TypeName(const engine::Component& c) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(c).name();
  std::free(name);
  return out;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Components' own hooks, by what they serve; the engine's passes name their sections themselves.
int Classify(const engine::Component& c) {
  const std::string n = TypeName(c);
  if (Has(n, "QRCode") || Has(n, "Qr")) return FrameProfile::Section("QR");
  if (Has(n, "engine::AR") || Has(n, "engine::XR") || Has(n, "ARCameraImage") || Has(n, "Occlusion") ||
      Has(n, "PlanePointer") || Has(n, "TrackedImage") || Has(n, "ImageManager"))
    return FrameProfile::Section("AR managers");
  if (Has(n, "Character") || Has(n, "Animator") || Has(n, "Blink") || Has(n, "Breath") || Has(n, "LookAt") ||
      Has(n, "IK") || Has(n, "Manpu") || Has(n, "Expression") || Has(n, "Reaction") || Has(n, "Hand") ||
      Has(n, "Gesture") || Has(n, "BlendShape") || Has(n, "Gaze") || Has(n, "Eye"))
    return FrameProfile::Section("character");
  for (const char* ui : {"EventSystem", "Button", "Scroll", "Text", "Toggle", "Slider", "Dropdown", "Input", "Canvas",
                         "Menu", "Panel", "Item", "Orientation", "Selectable", "Layout"})
    if (Has(n, ui)) return FrameProfile::Section("UI");
  return FrameProfile::Section("other components");
}

// The build's packaged room wherever the benchmark is started from: "assets/worlds/room.json" would find the
// source tree's copy first when started there, and the benchmark does not sit next to the build's assets as the app
// does; both lack the generated pictures and the avatar.
std::string PackagedRoom() {
  ::setenv("QUILLORA_ASSETS_DIR", QUILLORA_BUILD_ASSETS_DIR, 0);
  return (std::filesystem::path(engine::Paths::assetsPath()) / "worlds" / "room.json").string();
}

struct App {
  std::unique_ptr<engine::Display> display;
  bool ok = false;
};

App& TheApp() {
  static App app = [] {
    App a;
    engine::Debug::SetConsoleEnabled(false);
    engine::Random::InitState(1);
    quillora::AppOptions options;
    options.headless = true;
    options.seed = 1;
    std::string path = engine::sim::ResolveWorldPath(PackagedRoom());
    if (path.empty()) return a;
    options.world = path;
    engine::sim::World world = engine::sim::LoadWorldFile(path);
    a.display = engine::Display::Create({true, world.device.screenSize.x, world.device.screenSize.y, "Quillora"});
    if (!a.display) return a;
    engine::Screen::SetSize(a.display->width(), a.display->height());
    engine::Screen::SetDpi(world.device.dpi);
    engine::Application::SetPlaying(true);
    if (!quillora::BuildMainScene(options)) return a;
    for (int i = 0; i < kWarmFrames; ++i) {
      engine::ThreadPool::WaitIdle(std::chrono::seconds(30));
      engine::PlayerLoop::RunFrame(kDelta);
      a.display->Present();
    }
    a.ok = true;
    return a;
  }();
  return app;
}

// One headless frame of the running app: the wait for last frame's worker jobs, the frame, the screen read back
// (what a capture or a window's presentation costs), every section as ms per frame and as a share of the frame.
void BM_App_Frame(benchmark::State& state) {
  App& app = TheApp();
  if (!app.ok) {
    state.SkipWithError("the app scene could not start");
    return;
  }
  FrameProfile::SetComponentClassifier(Classify);
  const int workers = FrameProfile::Section("waiting for workers");
  const int readBack = FrameProfile::Section("read-back");
  FrameProfile::SetEnabled(true);
  FrameProfile::Reset();
  double frameSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      FrameProfile::Scope scope(workers);
      engine::ThreadPool::WaitIdle(std::chrono::seconds(30));
    }
    engine::PlayerLoop::RunFrame(kDelta);
    app.display->Present();
    frameSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    // What a capture adds to its frame; no other frame reads the screen back.
    FrameProfile::Scope scope(readBack);
    benchmark::DoNotOptimize(app.display->ReadScreen());
  }
  FrameProfile::SetEnabled(false);
  const double frames = static_cast<double>(state.iterations());
  double charged = 0;
  for (const auto& [name, seconds] : FrameProfile::Totals()) {
    if (name != "read-back") charged += seconds;
    state.counters[name + " ms"] = seconds * 1000 / frames;
  }
  state.counters["UI draws"] = engine::UISystem::lastDrawCallCount();
  state.counters["other ms"] = (frameSeconds - charged) * 1000 / frames;
  state.counters["frame ms"] = frameSeconds * 1000 / frames;
  const double renders = FrameProfile::Seconds("simulated camera") + FrameProfile::Seconds("scene render");
  // The UI's own work, and with the GPU's filling of its pixels (CPU time too on a software renderer).
  state.counters["UI share"] = FrameProfile::Seconds("UI") / frameSeconds;
  state.counters["UI share with fill"] =
      (FrameProfile::Seconds("UI") + FrameProfile::Seconds("UI fill")) / frameSeconds;
  state.counters["frame / (camera + scene render)"] = renders > 0 ? frameSeconds / renders : 0;
}
BENCHMARK(BM_App_Frame)->Unit(benchmark::kMillisecond)->MinTime(3);

// The idle menu's UI pass alone, drawn again over the last frame and waited for: its CPU work and, on a
// software renderer, the filling of its pixels, without the rest of the frame around it.
void BM_App_UIPass(benchmark::State& state) {
  App& app = TheApp();
  if (!app.ok) {
    state.SkipWithError("the app scene could not start");
    return;
  }
  engine::RenderDevice::Finish();
  // The renderer's own threads' work too: on a loaded machine their waits stretch the wall time, not this.
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    engine::UISystem::RenderPass();
    engine::RenderDevice::Finish();
  }
  state.counters["process CPU ms"] = (ProcessCpuSeconds() - cpuStart) * 1000 / static_cast<double>(state.iterations());
  state.counters["UI draws"] = engine::UISystem::lastDrawCallCount();
}
BENCHMARK(BM_App_UIPass)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
