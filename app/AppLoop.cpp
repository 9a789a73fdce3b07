#include "app/AppLoop.h"

#include "app/RunProgress.h"
#include "app/ScriptedInput.h"
#include "app/UiInspector.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <unordered_map>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Random.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ar/sim/SimulatorSetup.h"
#include "engine/ar/sim/World.h"
#include "engine/render/Display.h"
#include "engine/tasks/ThreadPool.h"
#include "src/common/ScriptStep.h"

namespace quillora {
namespace {

constexpr int kHeadlessDefaultFrames = 240;
constexpr float kHeadlessDelta = 1.0f / 60.0f;

engine::KeyCode KeyFromName(const std::string& name) {
  using engine::KeyCode;
  if (name.size() == 1) {
    // Printable keys carry their character; letters are named lower case.
    char c = name[0];
    if (c >= 32 && c < 127 && !(c >= 'A' && c <= 'Z')) return static_cast<KeyCode>(c);
  }
  static const std::unordered_map<std::string, KeyCode> named = {
      {"escape", KeyCode::Escape},
      {"space", KeyCode::Space},
      {"return", KeyCode::Return},
      {"backspace", KeyCode::Backspace},
      {"tab", KeyCode::Tab},
      {"delete", KeyCode::Delete},
      {"up", KeyCode::UpArrow},
      {"down", KeyCode::DownArrow},
      {"left", KeyCode::LeftArrow},
      {"right", KeyCode::RightArrow},
      {"left shift", KeyCode::LeftShift},
      {"right shift", KeyCode::RightShift},
      {"left ctrl", KeyCode::LeftControl},
      {"right ctrl", KeyCode::RightControl},
      {"left alt", KeyCode::LeftAlt},
      {"right alt", KeyCode::RightAlt},
      {"f1", KeyCode::F1},
      {"f2", KeyCode::F2},
      {"f3", KeyCode::F3},
      {"f4", KeyCode::F4},
      {"f5", KeyCode::F5},
      {"f6", KeyCode::F6},
      {"f7", KeyCode::F7},
      {"f8", KeyCode::F8},
      {"f9", KeyCode::F9},
      {"f10", KeyCode::F10},
      {"f11", KeyCode::F11},
      {"f12", KeyCode::F12},
  };
  auto it = named.find(name);
  return it == named.end() ? KeyCode::None : it->second;
}

void Feed(const engine::DisplayEvent& e) {
  using engine::DisplayEventType;
  using engine::Input;
  switch (e.type) {
    case DisplayEventType::PointerDown: Input::FeedMouseButton(0, true, {e.x, e.y}); break;
    case DisplayEventType::PointerMoved: Input::FeedMouseMove({e.x, e.y}); break;
    case DisplayEventType::PointerUp: Input::FeedMouseButton(0, false, {e.x, e.y}); break;
    case DisplayEventType::KeyDown:
      if (!e.repeat) Input::FeedKey(KeyFromName(e.key), true);
      break;
    case DisplayEventType::KeyUp: Input::FeedKey(KeyFromName(e.key), false); break;
    // The window's size only changes how the picture is fitted; the screen keeps its own.
    case DisplayEventType::Resized: break;
    case DisplayEventType::Quit: break;
  }
}

// The capture's folder must exist and take files before any frame runs, not after the last one.
bool CaptureFolderUsable(const std::string& capture) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(capture).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    engine::Debug::LogError("--capture: the folder " + folder.string() + " does not exist");
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    engine::Debug::LogError("--capture: the folder " + folder.string() + " is not writable");
    return false;
  }
  return true;
}

bool SaveCapture(engine::Display& display, const std::string& path) {
  if (!display.SavePNG(path)) return false;
  std::printf("wrote %s\n", path.c_str());
  std::fflush(stdout);
  return true;
}

using Clock = std::chrono::steady_clock;

// The system language and the random seed the command line asks for; false on an unknown language.
bool ApplyLanguageAndSeed(const AppOptions& options) {
  if (!options.language.empty()) {
    auto language = engine::Application::ParseSystemLanguage(options.language);
    if (!language) {
      engine::Debug::LogError("Unknown language: " + options.language);
      return false;
    }
    engine::Application::SetSystemLanguageOverride(language);
  }
  engine::Random::InitState(options.seed != 0 ? static_cast<int>(options.seed)
                                              : static_cast<int>(Clock::now().time_since_epoch().count()));
  return true;
}

// Scripted input from the command line; false, with the reason in the log, when a value does not parse.
bool ParseScript(const AppOptions& options, ScriptedInput& script) {
  std::string error;
  bool ok = true;
  for (const std::string& v : options.taps) ok = ok && script.Add(ScriptedInput::Kind::TapAt, v, &error);
  for (const std::string& v : options.keys) ok = ok && script.Add(ScriptedInput::Kind::Key, v, &error);
  for (const std::string& v : options.types) ok = ok && script.Add(ScriptedInput::Kind::Type, v, &error);
  if (!ok) engine::Debug::LogError("Scripted input: " + error);
  return ok;
}

struct ScreenSpec {
  int width = 720;
  int height = 1280;
  float dpi = 320;
};

// The screen is the simulated device's unless the command line sets one: a phone's portrait size (given in either
// order) and dpi; its orientation timeline then turns it. False when the world cannot be read.
bool ResolveScreen(const AppOptions& options, ScreenSpec& screen) {
  if (options.width > 0) screen.width = options.width;
  if (options.height > 0) screen.height = options.height;
  if (options.dpi >= 0) screen.dpi = options.dpi;
  if (options.scene != "ar") return true;
  std::string path = engine::sim::ResolveWorldPath(options.world.empty() ? "assets/worlds/room.json" : options.world);
  if (path.empty()) {
    engine::Debug::LogError("World file not found: " + options.world);
    return false;
  }
  try {
    engine::sim::World world = engine::sim::LoadWorldFile(path);
    if (options.width <= 0 || options.height <= 0) {
      screen.width = world.device.screenSize.x;
      screen.height = world.device.screenSize.y;
    }
    if (options.dpi < 0) screen.dpi = world.device.dpi;
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("The AR world could not be read: ") + e.what());
    return false;
  }
  if (screen.width > screen.height) std::swap(screen.width, screen.height);
  // A phone's screen: the size turns with the orientation, which the world's timeline or the app decides.
  engine::Screen::SetOrientationFollowsSize(false);
  engine::Screen::SetDeviceOrientation(engine::ScreenOrientation::Portrait);
  return true;
}

// A window where one can open, else headless; null when no backend starts. `headless` says which it became.
std::unique_ptr<engine::Display> OpenDisplay(const ScreenSpec& screen, bool& headless) {
  auto display = engine::Display::Create({headless, screen.width, screen.height, "Quillora"});
  if (!display && !headless) {
    engine::Debug::LogWarning("No window could be opened; running headless");
    headless = true;
    display = engine::Display::Create({true, screen.width, screen.height, "Quillora"});
  }
  if (!display) engine::Debug::LogError("No display backend could start");
  return display;
}

// Runs the frames; false when a capture or the UI dump could not be written.
bool RunFrames(const AppOptions& options, engine::Display& display, bool headless, ScriptedInput& script) {
  const int frames = options.frames > 0 ? options.frames : (headless ? kHeadlessDefaultFrames : 0);
  auto last = Clock::now();
  bool captured = false, captureFailed = false;
  std::optional<RunProgress> progress;
  if (headless && frames > 0) {
    const char* term = std::getenv("TERM");
    const bool terminal = ::isatty(::fileno(stderr)) && !(term && std::string(term) == "dumb");
    progress.emplace(frames, stderr, terminal);
  }
  // Scripted runs are frame-stepped: a worker's result must land in the same frame however busy the machine is.
  engine::ThreadPool::SetSettleBeforeMainThreadWaits(headless);
  double runTime = 0;  // the time the coming frame starts at, as the frames count it
  double lastDump = -1;
  for (int frame = 0; frames == 0 || frame < frames; ++frame) {
    auto frameStart = Clock::now();
    script.Run(runTime, display);
    if (display.PollEvents()) break;
    display.TakeEvents();
    engine::Input::BeginFrame();
    float dt = kHeadlessDelta;
    if (headless) {
      // Scripted runs are frame-stepped: worker jobs finish before the next frame, so every run of the same
      // options shows the same frames however busy the machine is.
      engine::ThreadPool::WaitIdle(std::chrono::seconds(30));
    } else {
      dt = std::chrono::duration<float>(frameStart - last).count();
      last = frameStart;
    }
    engine::PlayerLoop::RunFrame(dt);
    runTime += dt;
    // The never-sleep setting holds the desktop's screen saver off while it is set.
    display.SetScreenSaverAllowed(engine::Application::sleepTimeout() != engine::SleepTimeout::NeverSleep);
    // A window's dump is kept fresh for tools that drive it from outside.
    if (!headless && !options.uiDump.empty() && runTime - lastDump >= 1.0) {
      UiInspector::WriteDump(options.uiDump);
      lastDump = runTime;
    }
    // The last frame of a frame budget, or F12 in a window; read before Present, which may discard a window's frame.
    const bool lastFrame = frames > 0 && frame == frames - 1;
    if (progress) {
      progress->Frame(frame, ScriptStep::Current());
      if (lastFrame) progress->Finish();
    }
    if (!options.capture.empty() && (lastFrame || (!headless && engine::Input::GetKeyDown(engine::KeyCode::F12)))) {
      captured = SaveCapture(display, options.capture);
      if (!captured) captureFailed = true;
    }
    display.Present();
    if (engine::Application::isQuitRequested()) break;
    if (!headless) {
      double elapsed = std::chrono::duration<double>(Clock::now() - frameStart).count();
      double wait = engine::Application::RemainingFrameTime(elapsed);
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
  if (progress) progress->Finish();
  if (!options.uiDump.empty() && !UiInspector::WriteDump(options.uiDump)) captureFailed = true;
  // A headless run that ended early still leaves its picture.
  if (headless && !options.capture.empty() && !captured && !SaveCapture(display, options.capture)) captureFailed = true;
  return !captureFailed;
}

}  // namespace

int RunApp(const AppOptions& options) {
  if (!ApplyLanguageAndSeed(options)) return 2;
  if (!options.capture.empty() && !CaptureFolderUsable(options.capture)) return 2;
  ScriptedInput script;
  if (!ParseScript(options, script)) return 2;
  ScreenSpec screen;
  if (!ResolveScreen(options, screen)) return 1;
  bool headless = options.headless || !engine::Display::WindowAvailable();
  std::unique_ptr<engine::Display> display = OpenDisplay(screen, headless);
  if (!display) return 1;
  engine::Screen::SetDpi(screen.dpi);
  display->onEvent = Feed;
  engine::Application::SetPlaying(true);

  AppOptions sceneOptions = options;
  sceneOptions.headless = headless;  // also when no window could open
  if (!BuildMainScene(sceneOptions)) return 1;

  const bool capturesWritten = RunFrames(options, *display, headless, script);
  int code = engine::Application::exitCode();
  if (!capturesWritten) code = 1;
  engine::Application::Quit(code);
  // The lifecycle component ends the process from its quit handler; this return is for scenes without one.
  engine::PlayerLoop::Quit();
  return code;
}

}  // namespace quillora
