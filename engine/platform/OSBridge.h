#pragma once

#include <memory>
#include <string>

namespace engine {

// The operating-system calls the phone made through its native bridge. Tests install a recording fake,
// so no test ends the runner.
class IOSBridge {
 public:
  virtual ~IOSBridge() = default;
  // The activity's files directory (canonical path).
  virtual std::string FilesDirectory() = 0;
  // Ends the app's own process at once.
  virtual void KillProcess() = 0;
};

// The real one: the files directory is Paths::filesDirectory(); KillProcess flushes the log streams and
// ends the process with Application::exitCode().
class DefaultOSBridge : public IOSBridge {
 public:
  std::string FilesDirectory() override;
  [[noreturn]] void KillProcess() override;
};

class OSBridge {
 public:
  static IOSBridge& Get();
  // nullptr restores the real bridge.
  static void Set(std::shared_ptr<IOSBridge> bridge);

  static std::string FilesDirectory() { return Get().FilesDirectory(); }
  static void KillProcess() { Get().KillProcess(); }
};

}  // namespace engine
