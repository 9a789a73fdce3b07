#include "engine/ar/sim/SimulatorSetup.h"

#include <filesystem>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/sim/HostedFiles.h"
#include "engine/ar/sim/SimulatedPoseLandmarker.h"
#include "engine/core/Debug.h"
#include "engine/platform/Paths.h"

namespace engine::sim {

std::string ResolveWorldPath(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error_code, a failing file query counts as "not a file" instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  if (fs::path(path).is_absolute()) return {};
  std::string rest = path.rfind("assets/", 0) == 0 ? path.substr(7) : path;
  fs::path packaged = fs::path(Paths::assetsPath()) / rest;
  if (fs::is_regular_file(packaged, ec)) return packaged.string();
  return {};
}

std::shared_ptr<ARSimulator> StartSimulatedAR(const std::string& worldFile, std::string* error) {
  const std::string name = worldFile.empty() ? std::string("assets/worlds/room.json") : worldFile;
  std::string path = ResolveWorldPath(name);
  try {
    if (path.empty()) throw WorldError("world: cannot read \"" + name + "\"");
    World world = LoadWorldFile(path);
    // The run's hosted files live as long as the process; a later start replaces them.
    static std::unique_ptr<HostedFiles> hosted;
    hosted.reset();
    hosted = HostedFiles::StartFor(world);
    auto device = std::make_shared<ARSimulator>(std::move(world));
    pose::SimulatedPoseLandmarker::Register();
    ARPlatform::Start(device);
    return device;
  } catch (const std::exception& e) {
    // A world error, or hosted files that cannot be served (no port, no TLS).
    Debug::LogError(e.what());
    if (error) *error = e.what();
    return nullptr;
  }
}

}  // namespace engine::sim
