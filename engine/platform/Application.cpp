/*
 * Holds the app-wide settings and requests in one process-wide state, works out the user's
 * language, and starts the desktop's URL handler. Plain settings are read and written under a
 * single mutex, while the quit request and exit code are atomics that need no lock. The mutex is
 * not recursive, so a method that needs another's value calls its getter without holding the lock.
 * Language lookup goes from an override through environment variables to a locale parser backed by
 * constant tables. Opening a URL passes a check, then a replaceable launcher, whose default
 * version reports exec failures back over a pipe.
 */
#include "engine/platform/Application.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Debug.h"
#include "engine/platform/Paths.h"

#ifndef QUILLORA_VERSION_STRING
// Used when the build does not define the macro, so version() still has a string to return.
#define QUILLORA_VERSION_STRING "0.0.0"
#endif

namespace engine {
namespace {

// Reset() assigns these fields one by one, so a field added here needs a line there too, or its
// value survives a reset. A null launcher means that OpenURL creates the default one on demand.
struct AppState {
  std::mutex mutex;
  std::optional<SystemLanguage> languageOverride;
  int targetFrameRate = -1;
  std::shared_ptr<IUrlLauncher> launcher;
  std::atomic<bool> quitRequested{false};
  std::atomic<int> exitCode{0};
  bool quitOnBackButton = false;
  int sleepTimeout = SleepTimeout::SystemSetting;
  bool playing = true;
};

// Built on first use, which C++ makes thread-safe, so it is ready even for a call made while
// another source file's statics are being initialized.
AppState& State() {
  static AppState state;
  return state;
}

// The cast to unsigned char matters: tolower is undefined for the negative values that a signed
// char gives for bytes above 0x7F.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct LanguageName {
  SystemLanguage language;
  const char* name;
};

// Searched in both directions, name to value and value to name. The names hold no spaces, so
// "chinesesimplified" is found and "Chinese Simplified" is not.
constexpr LanguageName kNames[] = {
    {SystemLanguage::Afrikaans, "Afrikaans"},
    {SystemLanguage::Arabic, "Arabic"},
    {SystemLanguage::Basque, "Basque"},
    {SystemLanguage::Belarusian, "Belarusian"},
    {SystemLanguage::Bulgarian, "Bulgarian"},
    {SystemLanguage::Catalan, "Catalan"},
    {SystemLanguage::Chinese, "Chinese"},
    {SystemLanguage::Czech, "Czech"},
    {SystemLanguage::Danish, "Danish"},
    {SystemLanguage::Dutch, "Dutch"},
    {SystemLanguage::English, "English"},
    {SystemLanguage::Estonian, "Estonian"},
    {SystemLanguage::Faroese, "Faroese"},
    {SystemLanguage::Finnish, "Finnish"},
    {SystemLanguage::French, "French"},
    {SystemLanguage::German, "German"},
    {SystemLanguage::Greek, "Greek"},
    {SystemLanguage::Hebrew, "Hebrew"},
    {SystemLanguage::Hungarian, "Hungarian"},
    {SystemLanguage::Icelandic, "Icelandic"},
    {SystemLanguage::Indonesian, "Indonesian"},
    {SystemLanguage::Italian, "Italian"},
    {SystemLanguage::Japanese, "Japanese"},
    {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::Latvian, "Latvian"},
    {SystemLanguage::Lithuanian, "Lithuanian"},
    {SystemLanguage::Norwegian, "Norwegian"},
    {SystemLanguage::Polish, "Polish"},
    {SystemLanguage::Portuguese, "Portuguese"},
    {SystemLanguage::Romanian, "Romanian"},
    {SystemLanguage::Russian, "Russian"},
    {SystemLanguage::SerboCroatian, "SerboCroatian"},
    {SystemLanguage::Slovak, "Slovak"},
    {SystemLanguage::Slovenian, "Slovenian"},
    {SystemLanguage::Spanish, "Spanish"},
    {SystemLanguage::Swedish, "Swedish"},
    {SystemLanguage::Thai, "Thai"},
    {SystemLanguage::Turkish, "Turkish"},
    {SystemLanguage::Ukrainian, "Ukrainian"},
    {SystemLanguage::Vietnamese, "Vietnamese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Unknown, "Unknown"},
};

// The code must be lower case, because it is compared with a name that is already lowered. Several
// codes may share one language: nb, nn and no all give Norwegian.
struct CodeLanguage {
  const char* code;
  SystemLanguage language;
};

// ISO 639 codes (with the old ones some systems still use: iw, in, no).
constexpr CodeLanguage kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},        {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian},    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},        {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},       {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},        {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},         {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},     {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian},    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},       {"lt", SystemLanguage::Lithuanian},
    {"nb", SystemLanguage::Norwegian},     {"nn", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},    {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},       {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},     {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},       {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese},
};

// A script or region tag picks the variant. "zh_TW" arrives here as "tw" and gives
// ChineseTraditional; a bare "zh" arrives as an empty string and stays Chinese.
SystemLanguage ChineseVariant(const std::string& rest) {
  // rest: what follows the language code, lower case ("cn", "hans_cn", "tw", "hant", ...).
  auto has = [&](const char* part) {
    size_t pos = 0;
    std::string p(part);
    // Accepts the part only as a whole tag, bounded by separators or the ends of the string. In
    // "xcn_cn" the "cn" at 1 fails because 'x' precedes it; the search resumes at 3 and accepts
    // the one at 4.
    while ((pos = rest.find(p, pos)) != std::string::npos) {
      bool startOk = pos == 0 || rest[pos - 1] == '_' || rest[pos - 1] == '-';
      size_t end = pos + p.size();
      bool endOk = end == rest.size() || rest[end] == '_' || rest[end] == '-';
      if (startOk && endOk) return true;
      pos = end;
    }
    return false;
  };
  if (has("hant") || has("tw") || has("hk") || has("mo")) return SystemLanguage::ChineseTraditional;
  if (has("hans") || has("cn") || has("sg")) return SystemLanguage::ChineseSimplified;
  return SystemLanguage::Chinese;
}

// The prefix must be given in lower case, since only the characters of s are lowered before the
// comparison.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

const std::string& Application::version() {
  static const std::string v = QUILLORA_VERSION_STRING;
  return v;
}

const std::string& Application::platform() {
  static const std::string p = "Linux";
  return p;
}

// Lowers the name, then splits it at the first separator: "zh_Hant_TW.UTF-8" becomes "zh_hant_tw",
// with code "zh" and rest "hant_tw".
SystemLanguage Application::LanguageFromLocale(std::string_view locale) {
  // Drop the encoding and modifier: ja_JP.UTF-8@x -> ja_JP.
  size_t cut = locale.find_first_of(".@");
  // When neither mark is found, cut is npos and substr keeps the whole name. A value such as
  // ".UTF-8" leaves nothing and ends as Unknown on the next line.
  std::string name = Lower(locale.substr(0, cut));
  if (name.empty()) return SystemLanguage::Unknown;
  // The C locale speaks English.
  if (name == "c" || name == "posix") return SystemLanguage::English;
  size_t sep = name.find_first_of("_-");
  std::string code = name.substr(0, sep);
  std::string rest = sep == std::string::npos ? std::string() : name.substr(sep + 1);
  // Chinese has no entry in the code table, because here the rest of the name changes the result.
  // For the other languages the rest is ignored: pt_BR and pt_PT both give Portuguese.
  if (code == "zh") return ChineseVariant(rest);
  for (const CodeLanguage& c : kCodes) {
    if (code == c.code) return c.language;
  }
  return SystemLanguage::Unknown;
}

// Names are tried before locales: "japanese" matches the name table, while "ja" fails there and is
// found as a language code.
std::optional<SystemLanguage> Application::ParseSystemLanguage(std::string_view text) {
  std::string lower = Lower(text);
  for (const LanguageName& n : kNames) {
    if (lower == Lower(n.name)) return n.language;
  }
  // Unknown from the locale parser becomes nullopt, so a caller can tell bad input from a choice.
  // The literal text "Unknown" has already matched the name table and returns a value.
  SystemLanguage fromLocale = LanguageFromLocale(text);
  if (fromLocale != SystemLanguage::Unknown) return fromLocale;
  return std::nullopt;
}

// A value outside the table, such as a number cast to the enum, also gives "Unknown", so the
// result is never null.
const char* Application::SystemLanguageName(SystemLanguage language) {
  for (const LanguageName& n : kNames) {
    if (n.language == language) return n.name;
  }
  return "Unknown";
}

SystemLanguage Application::systemLanguage() {
  {
    // The inner scope releases the mutex before the environment is read.
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.languageOverride) return *s.languageOverride;
  }
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // A variable set to an empty string counts as unset, and the next one is tried.
    if (!value || !*value) continue;
    std::string_view v(value);
    if (std::string_view(var) == "LANGUAGE") {
      // A priority list "ja:en"; its first entry decides.
      v = v.substr(0, v.find(':'));
      // For ":en" the first entry is empty, so the search moves on to LC_ALL and does not use
      // "en".
      if (v.empty()) continue;
    }
    // The first variable with a value settles the matter even when its language is not in the
    // table: with LC_ALL=xx_YY the result is Unknown and LANG is not consulted.
    return LanguageFromLocale(v);
  }
  return SystemLanguage::English;
}

void Application::SetSystemLanguageOverride(std::optional<SystemLanguage> language) {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.languageOverride = language;
}

int Application::targetFrameRate() {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  return s.targetFrameRate;
}

void Application::setTargetFrameRate(int fps) {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.targetFrameRate = fps;
}

// The test on fps also keeps zero out of the division. A rate of 50 gives 0.02 seconds.
double Application::TargetFrameDuration() {
  int fps = targetFrameRate();
  return fps > 0 ? 1.0 / fps : 0.0;
}

// At 50 frames per second, a frame that took 0.015 seconds leaves 0.005 to wait, and one that took
// 0.03 leaves 0. With no limit the duration is 0, so there is nothing to wait for.
double Application::RemainingFrameTime(double elapsedSeconds) {
  double remaining = TargetFrameDuration() - elapsedSeconds;
  return remaining > 0.0 ? remaining : 0.0;
}

bool Application::IsOpenableUrl(std::string_view url) {
  std::string_view rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  // A host must follow; control characters and blanks never belong in a URL handed on.
  if (rest.empty() || rest.front() == '/') return false;
  // Reading the bytes as unsigned keeps those from 0x80 up, as in UTF-8 text, from comparing as
  // negative and being refused as control characters.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool Application::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    // A long URL is cut to 200 bytes to keep the log line short.
    Debug::LogWarningFormat("Application.OpenURL: refused \"{}\": only http and https URLs are opened",
                            url.size() > 200 ? url.substr(0, 200) + "..." : url);
    return false;
  }
  std::shared_ptr<IUrlLauncher> launcher;
  {
    AppState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.launcher) s.launcher = std::make_shared<XdgOpenLauncher>();
    // The local reference keeps the launcher alive if SetUrlLauncher replaces it meanwhile, and
    // lets Launch run after the mutex is released, so a slow start does not block the other
    // settings.
    launcher = s.launcher;
  }
  return launcher->Launch(url);
}

void Application::SetUrlLauncher(std::shared_ptr<IUrlLauncher> launcher) {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.launcher = std::move(launcher);
}

// Runs in three processes: this one waits, a short-lived child forks again and exits, and the
// grandchild becomes xdg-open. Success means that the program was started, not that a page was
// shown.
bool XdgOpenLauncher::Launch(const std::string& url) {
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls are made.
  std::string program = "xdg-open";
  // The entries point into program and url, so both must stay alive until the exec. The URL is one
  // argument of its own, and the null pointer ends the list as execvp requires.
  std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
  int pipeFds[2];
  // Close-on-exec is what makes the report work: without it the running handler would hold the
  // write end open, and the read below would block until the handler ended.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    Debug::LogErrorFormat("Application.OpenURL: pipe failed: {}", std::strerror(errno));
    return false;
  }
  pid_t child = ::fork();
  if (child < 0) {
    // Saved first, because the close calls may overwrite errno.
    int err = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    Debug::LogErrorFormat("Application.OpenURL: fork failed: {}", std::strerror(err));
    return false;
  }
  if (child == 0) {
    // Fork again so the opener is not our child: nobody has to reap it.
    pid_t grandchild = ::fork();
    // _exit skips the exit handlers and the flushing of stdio buffers inherited from the parent,
    // which would otherwise run twice. Status 1 tells the parent that the second fork failed.
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    ::setsid();
    // Detaches the handler from the app's standard input and output; standard error stays as
    // inherited.
    int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
      // If a standard descriptor was closed beforehand, open may return one of 0 to 2, which must
      // then stay open.
      if (devNull > STDERR_FILENO) ::close(devNull);
    }
    ::execvp(argv[0], argv.data());
    int err = errno;
    // Sends the raw errno value; a write this small to a pipe arrives whole.
    ssize_t ignored = ::write(pipeFds[1], &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  int status = 0;
  // The child exits right after its fork, so this wait is short. It also reaps the child, and a
  // signal merely restarts the wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  // The pipe closes on a successful exec; an errno arrives when exec failed.
  int execErr = 0;
  ssize_t n;
  // Blocks until the exec succeeds or fails. The parent's own write end has to be closed by now,
  // or end of file would never arrive.
  while ((n = ::read(pipeFds[0], &execErr, sizeof execErr)) < 0 && errno == EINTR) {}
  ::close(pipeFds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Debug::LogError("Application.OpenURL: could not start the URL handler");
    return false;
  }
  // A complete int means that exec failed, for instance with ENOENT when xdg-open is not on the
  // PATH. End of file gives n == 0 and counts as success.
  if (n == static_cast<ssize_t>(sizeof execErr)) {
    Debug::LogErrorFormat("Application.OpenURL: could not run xdg-open: {}", std::strerror(execErr));
    return false;
  }
  return true;
}

void Application::Quit(int exitCode) {
  AppState& s = State();
  // The code is stored before the flag, so a thread that sees the request also sees the exit code
  // that came with it.
  s.exitCode.store(exitCode);
  s.quitRequested.store(true);
}

bool Application::isQuitRequested() { return State().quitRequested.load(); }
int Application::exitCode() { return State().exitCode.load(); }

bool Application::quitOnBackButton() {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  return s.quitOnBackButton;
}

void Application::setQuitOnBackButton(bool value) {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.quitOnBackButton = value;
}

// False leaves the back press to the caller. Quit touches only atomics, so no lock is needed
// around the two steps.
bool Application::HandleBackButton() {
  if (!quitOnBackButton()) return false;
  Quit(0);
  return true;
}

int Application::sleepTimeout() {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  return s.sleepTimeout;
}

void Application::setSleepTimeout(int value) {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.sleepTimeout = value;
}

bool Application::isPlaying() {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  return s.playing;
}

void Application::SetPlaying(bool playing) {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.playing = playing;
}

std::string Application::persistentDataPath() { return Paths::persistentDataPath(); }
std::string Application::streamingAssetsPath() { return Paths::assetsPath(); }
std::string Application::temporaryCachePath() { return Paths::temporaryCachePath(); }

// The atomics are reset here as well, so a pending quit request is withdrawn along with its exit
// code.
void Application::Reset() {
  AppState& s = State();
  std::lock_guard lock(s.mutex);
  s.languageOverride.reset();
  s.targetFrameRate = -1;
  s.launcher.reset();
  s.quitRequested.store(false);
  s.exitCode.store(0);
  s.quitOnBackButton = false;
  s.sleepTimeout = SleepTimeout::SystemSetting;
  s.playing = true;
}

}  // namespace engine
