#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The engine's language numbering.
enum class SystemLanguage {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
};

// Values for Application::sleepTimeout (any positive value is seconds).
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

// Hands a URL to the desktop's handler. The default runs `xdg-open <url>` through fork/exec (never a shell);
// tests install a recording launcher.
class IUrlLauncher {
 public:
  virtual ~IUrlLauncher() = default;
  // True when the handler was started.
  virtual bool Launch(const std::string& url) = 0;
};

class XdgOpenLauncher : public IUrlLauncher {
 public:
  bool Launch(const std::string& url) override;
};

// App-wide services. Main thread, except where noted.
class Application {
 public:
  // The build's version string (major.minor.revision[letters[number]]).
  static const std::string& version();
  // "Linux" on the desktop.
  static const std::string& platform();

  // The user's language from LANGUAGE, LC_ALL, LC_MESSAGES, LANG (first one set), unless overridden.
  static SystemLanguage systemLanguage();
  // Fixes the language (tests, the --language option); nullopt goes back to the environment.
  static void SetSystemLanguageOverride(std::optional<SystemLanguage> language);
  // Maps a locale name ("ja_JP.UTF-8", "pt-BR", "zh_TW", "C") to a language.
  static SystemLanguage LanguageFromLocale(std::string_view locale);
  // Accepts a language name ("Japanese", case-insensitive) or a locale name; nullopt when neither.
  static std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text);
  static const char* SystemLanguageName(SystemLanguage language);

  // Frames per second the loop aims at; 0 or less means as fast as possible (the default, -1).
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
  // Seconds one frame should take at the target rate; 0 when unlimited.
  static double TargetFrameDuration();
  // Seconds the loop should still wait after a frame that took `elapsedSeconds`; never negative.
  static double RemainingFrameTime(double elapsedSeconds);

  // Opens an http or https URL with the desktop's handler. Anything else is refused with a warning.
  // Returns true when the launcher took the URL.
  static bool OpenURL(const std::string& url);
  static bool IsOpenableUrl(std::string_view url);
  // nullptr restores the xdg-open launcher.
  static void SetUrlLauncher(std::shared_ptr<IUrlLauncher> launcher);

  // Asks the loop to end after the current frame. Thread-safe.
  static void Quit(int exitCode = 0);
  static bool isQuitRequested();
  static int exitCode();

  // When set, the back button (Escape on the desktop) quits the app instead of reaching the app as input.
  static bool quitOnBackButton();
  static void setQuitOnBackButton(bool value);
  // The window or loop calls this when back was pressed; returns true when it quit the app.
  static bool HandleBackButton();

  // Screen sleep: SleepTimeout::NeverSleep keeps the display on.
  static int sleepTimeout();
  static void setSleepTimeout(int value);

  // True while the player loop runs (the default); the loop clears it when it stops.
  static bool isPlaying();
  static void SetPlaying(bool playing);

  // Folders (see Paths).
  static std::string persistentDataPath();
  static std::string streamingAssetsPath();
  static std::string temporaryCachePath();

  // Back to the start state: no override, default frame rate, no quit request, default launcher (tests).
  static void Reset();
};

}  // namespace engine
