/*
 * Holds one process-wide bridge behind a mutex, creating the default one on the first Get when
 * none has been installed. Set swaps the pointer under the same mutex, and storing nullptr makes
 * the next Get build a fresh default.
 */
#include "engine/platform/OSBridge.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"

namespace engine {
namespace {

struct BridgeState {
  std::mutex mutex;
  std::shared_ptr<IOSBridge> bridge;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

}  // namespace

std::string DefaultOSBridge::FilesDirectory() {
  std::string dir = Paths::filesDirectory();
  std::error_code ec;
  // weakly_canonical resolves links in the part that exists and tolerates a missing tail; on error
  // the plain path is returned.
  auto canonical = std::filesystem::weakly_canonical(dir, ec);
  return ec ? dir : canonical.string();
}

void DefaultOSBridge::KillProcess() {
  // Like the phone's process kill: no destructors, no exit handlers; only the log gets out first.
  std::fflush(nullptr);
  ::_exit(Application::exitCode());
}

IOSBridge& OSBridge::Get() {
  BridgeState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.bridge) s.bridge = std::make_shared<DefaultOSBridge>();
  return *s.bridge;
}

void OSBridge::Set(std::shared_ptr<IOSBridge> bridge) {
  BridgeState& s = State();
  std::lock_guard lock(s.mutex);
  s.bridge = std::move(bridge);
}

}  // namespace engine
