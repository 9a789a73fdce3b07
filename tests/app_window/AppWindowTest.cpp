/*
 * Starts the built app as a separate process on a private display, sends it clicks and keys, and
 * checks how it answers. The fixture owns both processes: SetUp brings the display up, the test
 * body launches the app, and TearDown ends whatever still runs. The body must set dump_ and
 * window_ before the first click, because a click joins a rectangle from the dump with the live
 * size of that window. The app reacts in its own time, so the steps poll the dump, the window size
 * or the disk within a time limit.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

// A person's session in the app's window: a virtual X server, real X pointer and key events through xdotool,
// and every position taken from the app's own --ui-dump, mapped through the window's fit.
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// getenv gives null only for an unset variable, so one that is set but empty yields an empty path,
// not the fallback.
fs::path EnvPath(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}
fs::path BuildDir() { return EnvPath("QUILLORA_BUILD_DIR", "."); }
fs::path WorkDir() { return EnvPath("QUILLORA_TEST_ROOT", "/tmp"); }

bool Installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The caller owns the child and has to wait for it. A program that cannot be executed shows up
// only as exit code 127 of the child; _exit keeps the child from running the exit handlers it
// inherited from the test process.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (out) {
      ::dup2(::fileno(out), 1);
      ::dup2(::fileno(out), 2);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// stdout of a command, or none when it fails.
std::optional<std::string> Output(const std::string& command) {
  std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  // pclose returns the wait status, so text already read is dropped when the command fails. A
  // command that succeeds silently gives an empty string, which still counts as a result.
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // A last look after the deadline, so a state reached during the final sleep still counts.
  return done();
}

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("Xvfb") || !Installed("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // Our own server numbers: others on the machine use theirs. A server that dies at once lost the number to
    // another; the next one is tried.
    for (int n : {57, 58}) {
      // An X server holds this lock file for its number, for example /tmp/.X57-lock for :57.
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      const std::string display = ":" + std::to_string(n);
      pid_t pid = Spawn({"Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, WorkDir() / "xvfb.log");
      ::setenv("DISPLAY", display.c_str(), 1);
      // xdotool finds the server through DISPLAY, so the variable is set before this probe; the
      // app inherits it later.
      const bool up = WaitFor([&] { return Output("xdotool getdisplaygeometry").has_value(); }, 20);
      // An answer alone could come from someone else's server on the same number. waitpid with
      // WNOHANG returns 0 only while our own child is still running.
      if (up && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        display_ = display;
        xvfb_ = pid;
        break;
      }
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    ASSERT_FALSE(display_.empty()) << "no virtual X server of our own on :57 or :58";
  }

  void TearDown() override {
    // The check matters: kill with pid -1 would signal every process this user may signal.
    if (app_ > 0) {
      ::kill(app_, SIGKILL);
      ::waitpid(app_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
  }

  json Dump() const {
    std::ifstream in(dump_);
    // With exceptions off, a missing or half-written file parses to a discarded value. Find sees
    // that it is no object and reports the control as absent, so polling simply goes on.
    return json::parse(in, nullptr, false);
  }

  // The result points into the dump passed in, so callers keep that json in a local while they use
  // it. With several controls of one name the first wins.
  static const json* Find(const json& dump, const std::string& name) {
    if (!dump.is_object()) return nullptr;
    for (const json& c : dump["controls"])
      if (c["name"] == name) return &c;
    return nullptr;
  }

  bool Has(const std::string& name) const { return Find(Dump(), name) != nullptr; }

  struct Geometry {
    int width = 0, height = 0;
  };
  // When xdotool fails, both sizes stay 0, which Click checks before it scales.
  Geometry Window() const {
    Geometry g;
    if (auto out = Output("xdotool getwindowgeometry --shell " + window_)) {
      std::sscanf(out->substr(out->find("WIDTH=")).c_str(), "WIDTH=%d", &g.width);
      std::sscanf(out->substr(out->find("HEIGHT=")).c_str(), "HEIGHT=%d", &g.height);
    }
    return g;
  }

  // A real click on the control, at its centre as the window shows it.
  void Click(const std::string& name) {
    const json d = Dump();
    const json* c = Find(d, name);
    ASSERT_NE(c, nullptr) << name << " is not on the screen";
    const double sw = d["screen"]["width"], sh = d["screen"]["height"];
    const Geometry g = Window();
    ASSERT_GT(g.width, 0);
    // The picture keeps its shape and is centred, with bars on the longer side. A 1080x2340 screen
    // in a 500x936 window gives scale 0.4 and ox = (500 - 432) / 2 = 34, so a control centred at x
    // = 200 is clicked at 34 + 80 = 114.
    const double scale = std::min(g.width / sw, g.height / sh);
    const double ox = (g.width - sw * scale) / 2, oy = (g.height - sh * scale) / 2;
    const double cx = (*c)["rect"]["x"].get<double>() + (*c)["rect"]["width"].get<double>() / 2;
    const double cy = (*c)["rect"]["y"].get<double>() + (*c)["rect"]["height"].get<double>() / 2;
    const int wx = static_cast<int>(ox + cx * scale), wy = static_cast<int>(oy + cy * scale);
    ASSERT_TRUE(Output("xdotool mousemove --window " + window_ + " " + std::to_string(wx) + " " + std::to_string(wy) +
                       " click 1"))
        << name;
  }

  void Key(const std::string& key) {
    // The key command names no window and goes to whichever has the focus, so the focus is moved
    // first and --sync waits for it.
    Output("xdotool windowfocus --sync " + window_);
    ASSERT_TRUE(Output("xdotool key " + key)) << key;
  }

  std::string display_;
  // -1 means there is nothing to end.
  pid_t xvfb_ = -1, app_ = -1;
  fs::path dump_;
  std::string window_;
};

TEST_F(AppWindowTest, APersonWalksThroughTheAppWithMouseAndKeys) {
  const fs::path root = WorkDir() / "window-run";
  // A dump or capture left by an earlier run would satisfy the waits for those files at once.
  fs::remove_all(root);
  fs::create_directories(root);
  // A fresh profile, so the walk-through opens.
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_PICTURES_DIR", (root / "pictures").c_str(), 1);
  dump_ = root / "ui.json";
  const fs::path capture = root / "capture.png";
  // The world's phone is 1080 x 2340: taller than this desktop, so the window shows it scaled down.
  app_ = Spawn({(BuildDir() / "app" / "quillora").string(), "--seed", "3", "--ui-dump", dump_.string(), "--capture",
                capture.string()},
               root / "app.log");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dump_); }, 60)) << "no UI dump";
  auto found = Output("xdotool search --sync --onlyvisible --name '^Quillora$'");
  ASSERT_TRUE(found) << "no window";
  // The search prints one id per line; the first is kept without its newline, since it is pasted
  // into later commands.
  window_ = found->substr(0, found->find('\n'));
  const Geometry start = Window();
  EXPECT_LT(start.height, 2340) << "the window is fitted to the desktop";
  EXPECT_GT(start.height, start.width);

  // The walk-through: Next turns its pages, the last one closes it.
  ASSERT_TRUE(WaitFor([&] { return Has("Next"); }, 30)) << "no walk-through on a fresh profile";
  int pages = 0;
  // The limit ends the loop if Next never goes away; the wait after the loop then fails.
  while (Has("Next") && pages < 12) {
    const std::string before = Dump()["controls"].dump();
    Click("Next");
    ASSERT_TRUE(WaitFor([&] { return Dump()["controls"].dump() != before; }, 10)) << "Next did nothing";
    ++pages;
  }
  EXPECT_GE(pages, 2);
  ASSERT_TRUE(WaitFor([&] { return !Has("Next"); }, 10)) << "the walk-through did not close";

  // Menu hides the menu and shows it again.
  ASSERT_TRUE(WaitFor([&] { return Has("CallCharacterButton"); }, 10));
  Click("MenuButton");
  ASSERT_TRUE(WaitFor([&] { return !Has("CallCharacterButton"); }, 10)) << "Menu did not hide the menu";
  Click("MenuButton");
  ASSERT_TRUE(WaitFor([&] { return Has("CallCharacterButton"); }, 10)) << "Menu did not show the menu";

  // A list item loads her, Call shows her.
  auto itemSays = [&](const std::string& word) {
    const json d = Dump();
    const json* item = Find(d, "ModelItemTemplate(Clone)");
    return item && (*item)["texts"].dump().find(word) != std::string::npos;
  };
  Click("ModelItemTemplate(Clone)");
  ASSERT_TRUE(WaitFor([&] { return itemSays("Loaded") || itemSays("Displaying"); }, 60)) << "the item did not load";
  ASSERT_TRUE(WaitFor(
      [&] {
        const json d = Dump();
        const json* call = Find(d, "CallCharacterButton");
        // Being on the screen is not enough: Click does not look at this flag.
        return call && (*call)["interactable"] == true;
      },
      60))
      << "Call never became available";
  Click("CallCharacterButton");
  ASSERT_TRUE(WaitFor([&] { return itemSays("Displaying"); }, 30)) << "Call did not show her";

  // Photo: a PNG in the gallery.
  auto galleryPngs = [&] {
    int n = 0;
    std::error_code ec;
    if (fs::exists(root / "pictures"))
      for (const auto& e : fs::recursive_directory_iterator(root / "pictures", ec))
        n += e.path().extension() == ".png" ? 1 : 0;
    return n;
  };
  Click("ScreenShotButton");
  ASSERT_TRUE(WaitFor([&] { return galleryPngs() > 0; }, 30)) << "Photo wrote nothing to the gallery";

  // Viewer: the screen and the window turn landscape; the same button, where the turned UI put it, turns back.
  Click("HMDButton");
  // Both must have turned before the next click, which combines the dump's screen size with the
  // window's.
  ASSERT_TRUE(WaitFor([&] { return Dump()["screen"]["orientation"] == 3 && Window().width > Window().height; }, 20))
      << "Viewer did not turn the screen";
  ASSERT_TRUE(WaitFor([&] { return Has("HMDButton"); }, 10));
  Click("HMDButton");
  ASSERT_TRUE(WaitFor([&] { return Dump()["screen"]["orientation"] == 1 && Window().height > Window().width; }, 20))
      << "leaving head-mounted mode did not restore portrait";

  // F12 writes the capture; Escape quits with success.
  Key("F12");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(capture); }, 20)) << "F12 wrote no capture";
  Key("Escape");
  int status = -1;
  // WaitFor stops at the first true, so the child is reaped exactly once and status holds its
  // result.
  ASSERT_TRUE(WaitFor([&] { return ::waitpid(app_, &status, WNOHANG) == app_; }, 30)) << "Escape did not quit";
  // The pid is already reaped and may be reused by the system, so TearDown must not signal it.
  app_ = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
