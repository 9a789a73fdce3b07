#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// The engine's log. Lines go to stderr through spdlog and to every live LogCapture.
// Never pass secrets (tokens, codes, keys, pass phrases) to it.
class Debug {
 public:
  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void LogException(const std::exception& e);
  static void LogException(std::exception_ptr e);

  template <class... A>
  static void LogFormat(fmt::format_string<A...> f, A&&... a) {
    Log(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogWarningFormat(fmt::format_string<A...> f, A&&... a) {
    LogWarning(fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void LogErrorFormat(fmt::format_string<A...> f, A&&... a) {
    LogError(fmt::format(f, std::forward<A>(a)...));
  }

  // Silences stderr output (captures still see every line); benchmarks and fuzzers use it.
  static void SetConsoleEnabled(bool enabled);
  // Called (from the logging thread) before each line goes to stderr: a progress line on a terminal clears itself.
  static void SetBeforeConsoleLine(void (*hook)());
  static void Write(LogLevel level, std::string_view message);
};

// Collects every log line written while it is alive (from any thread). Tests use it to check what was logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> Lines() const;
  size_t Count(LogLevel level) const;
  // Lines of the level whose text contains the fragment.
  size_t Count(LogLevel level, std::string_view fragment) const;
  bool Contains(std::string_view fragment) const;
  void Clear();

  void Append(LogLevel level, std::string_view text);

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace engine
