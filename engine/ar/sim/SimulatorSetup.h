#pragma once

#include <memory>
#include <string>

#include "engine/ar/sim/ARSimulator.h"

namespace engine::sim {

// Where a world file named on the command line is: as given (absolute or from the working folder), else below
// the packaged assets (a name starting with "assets/" drops that part). Empty when nowhere.
std::string ResolveWorldPath(const std::string& path);

// What the app does with `--world FILE` (default "assets/worlds/room.json"), after its display is up: loads the
// world, gives the simulator the rendered camera source when a GL context exists (the software one otherwise),
// registers the simulated pose model and starts the AR platform on it. Null with the reason in `error` (naming the bad field) when the world cannot be used.
std::shared_ptr<ARSimulator> StartSimulatedAR(const std::string& worldFile, std::string* error = nullptr);

}  // namespace engine::sim
