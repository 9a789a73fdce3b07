// Memory over repeated sign-in, list and sign-out cycles of the menu against hub-sim: what a signed-out account
// listed (items, importers, portraits) must go with it, so the resident set stays where the first cycle left it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/HubSceneBuilder.h"
#include "app/MenuSceneBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/hosting/SDKConfiguration.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderDevice.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "src/menu/MainMenu.h"
#include "src/menu/MainMenuVRoidHub.h"
#include "src/menu/VRoidLoginUI.h"
#include "src/models/VRMLoader.h"
#include "src/models/VRoidHubManager.h"
#include "tests/engine/hosting/HubBrowser.h"
#include "tests/engine/net/NetTestSupport.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tools/hub-sim/HubSim.h"

namespace {

namespace fs = std::filesystem;

// Own XDG folders before anything reads them: the run must not touch the user's settings.
const fs::path kRoot = [] {
  // Runs during static initialisation, ahead of the benchmarks. The assets variable is set without
  // overwriting, so a value already in the environment wins over the build folder.
  fs::path root = testsupport::IsolateUserFolders("quillora-bench-hub-");
  ::setenv("QUILLORA_ASSETS_DIR", QUILLORA_BUILD_DIR_FOR_BENCH "/assets", 0);
  return root;
}();

// Sign-in, listing and sign-out each end within this many frames.
constexpr int kMaxFrames = 4000;

// The second number in statm is the resident size in pages; 25,600 pages of 4096 bytes make 100
// MiB. If the file can't be read, both numbers stay 0 and so does the result.
double RssMiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_SignInListSignOutCycles(benchmark::State& state) {
  const std::string build = QUILLORA_BUILD_DIR_FOR_BENCH;
  if (!engine::RenderDevice::EnsureContext()) {
    state.SkipWithError("no headless GLES context");
    return;
  }
  // The server runs inside this process, so its memory is part of every resident-set reading.
  hubsim::HubSim sim;
  sim.AddDefaultData(build + "/assets/Tessaline.vrm", build + "/test-models");
  if (!sim.Start()) {
    state.SkipWithError("hub-sim cannot listen");
    return;
  }
  // The folder must exist first, since ofstream does not create one. The temporary stream closes
  // at the end of its statement, so the client configuration is completely written before the
  // scenes are built.
  fs::create_directories(engine::Paths::configPath());
  std::ofstream(engine::hosting::SDKConfiguration::DefaultPath()) << sim.ClientConfig().dump();
  auto launcher = std::make_shared<hubtest::RecordingLauncher>();
  engine::Application::SetUrlLauncher(launcher);
  engine::Screen::SetSize(720, 1280);
  engine::RenderDevice::SetScreenSize(720, 1280);

  auto* loader = engine::GameObject::Create("VRMLoader")->AddComponent<quillora::VRMLoader>();
  quillora::MenuScene menu = quillora::BuildMainMenu({loader, nullptr, nullptr, false});
  quillora::HubScene hub = quillora::BuildHubScene(menu);
  // Lets any sign-in work begun at start-up settle, so the first press of the button starts a new
  // sign-in.
  nettest::RunUntil([&] { return hub.loginUI && !hub.loginUI->isWaiting; }, kMaxFrames);

  const int cycles = static_cast<int>(state.range(0));
  double afterFirst = 0, afterLast = 0;
  for (auto _ : state) {
    for (int c = 0; c < cycles; ++c) {
      // The launcher's list keeps growing over the cycles, so a new sign-in page is recognised by
      // the list exceeding this count, not by it being non-empty.
      const size_t opened = launcher->urls.size();
      hub.loginButton->Press();
      if (!nettest::RunUntil([&] { return launcher->urls.size() > opened && hub.codePanel->activeSelf(); },
                             kMaxFrames)) {
        state.SkipWithError("the sign-in did not open");
        return;
      }
      hub.codeField->setText(hubtest::CodeFromBrowser(launcher->urls.back()));
      hub.codeButton->Press();
      // The comparison is exact: if the number of models listed from hub-sim's default data
      // changes, this 5 has to change with it.
      if (!nettest::RunUntil([&] { return hub.hubList->importers().size() == 5 && !hub.loginUI->isWaiting; },
                             kMaxFrames)) {
        state.SkipWithError("the list did not load");
        return;
      }
      // The portraits the items show.
      nettest::RunUntil([] { return engine::net::HttpClient::InFlightCount() == 0; }, kMaxFrames);
      // The same button signs out once signed in. The wait for requests above lets the portraits
      // arrive first, so their memory is part of what the sign-out must release.
      hub.loginButton->Press();
      nettest::RunUntil([&] { return hub.hubList->importers().empty() && !hub.loginUI->isWaiting; }, kMaxFrames);
      for (int f = 0; f < 3; ++f) engine::PlayerLoop::Step();  // destroyed objects go at the frame's end
      sim.ClearRequests();                                     // the server's own log lives in this process too
      // Taken after the first sign-out, so one-time costs such as loaded fonts or pools are
      // already in the baseline; with 20 cycles, growth comes from the 19 that follow.
      if (c == 0) afterFirst = RssMiB();
    }
    afterLast = RssMiB();
  }
  state.counters["rss_first_MiB"] = afterFirst;
  state.counters["rss_last_MiB"] = afterLast;
  // Near 1 when memory holds steady; 200 MiB growing to 210 gives 1.05. A failed first reading
  // gives 0 instead of a division by zero.
  state.counters["last_over_first"] = afterFirst > 0 ? afterLast / afterFirst : 0;
  sim.Stop();
  engine::Application::Reset();
}
// The argument is the number of cycles inside a single iteration. Growth per cycle shows as a
// higher ratio at 60 than at 20.
BENCHMARK(BM_SignInListSignOutCycles)->Arg(20)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
