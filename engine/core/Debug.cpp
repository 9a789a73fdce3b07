/*
 * Delivers each log message first to stderr through spdlog and then to the captures alive at that
 * moment. The Log functions all end in Write, which works on one process-wide state holding the
 * logger, the console switch, the hook and the capture list. A capture joins that list in its
 * constructor and leaves it in its destructor, under the same mutex Write holds while delivering,
 * so it cannot vanish halfway through a delivery.
 */
#include "engine/core/Debug.h"

#include <algorithm>
#include <atomic>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

// The mutex guards only the capture list; the console switch and the hook are atomics, so the
// console path runs without taking it.
struct LogState {
  std::mutex mutex;
  std::vector<LogCapture*> captures;
  std::atomic<bool> console{true};
  std::atomic<void (*)()> beforeConsoleLine{nullptr};
  std::shared_ptr<spdlog::logger> logger;

  LogState() {
    logger = std::make_shared<spdlog::logger>("quillora", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    logger->set_level(spdlog::level::info);
  }
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during static teardown
  return *state;
}

}  // namespace

void Debug::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  if (s.console.load(std::memory_order_relaxed)) {
    // Loaded once into a local, so a concurrent reset to null cannot slip in between the test and
    // the call.
    if (auto* hook = s.beforeConsoleLine.load(std::memory_order_acquire)) hook();
    switch (level) {
      // The message goes in as an argument, not as the format, so braces in its text are printed
      // as they stand.
      case LogLevel::Info: s.logger->info("{}", message); break;
      case LogLevel::Warning: s.logger->warn("{}", message); break;
      case LogLevel::Error: s.logger->error("{}", message); break;
    }
  }
  // Lock order is state mutex, then the capture's own inside Append. Neither is recursive, so
  // nothing called under them may log.
  std::lock_guard lock(s.mutex);
  for (LogCapture* c : s.captures) c->Append(level, message);
}

void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }
void Debug::LogException(const std::exception& e) { Write(LogLevel::Error, std::string("Exception: ") + e.what()); }
// An exception_ptr can only be inspected by rethrowing it; a null one logs nothing.
void Debug::LogException(std::exception_ptr e) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogException(ex);
  } catch (...) {
    Write(LogLevel::Error, "Exception: unknown");
  }
}
void Debug::SetConsoleEnabled(bool enabled) { State().console.store(enabled); }
void Debug::SetBeforeConsoleLine(void (*hook)()) { State().beforeConsoleLine.store(hook, std::memory_order_release); }

LogCapture::LogCapture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

void LogCapture::Append(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  // The copy is made before the lock is released, so the caller can walk it while other threads
  // keep logging.
  return lines_;
}

size_t LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.level == level; }));
}

size_t LogCapture::Count(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  }));
}

bool LogCapture::Contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
