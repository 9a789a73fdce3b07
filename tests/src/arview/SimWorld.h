/*
 * Starts the AR platform on a simulated device, so that tests need no hardware. Player loop,
 * screen and input are shared by the whole process, so they are reset before the new device
 * starts.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/sim/ARSimulator.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"

// A 4 x 4 m floor seen straight down from 1.5 m; `features` goes into the device's feature list.
inline std::shared_ptr<engine::sim::ARSimulator> StartSimWorld(const std::string& features = "") {
  engine::PlayerLoop::Reset();
  engine::Screen::Reset();
  engine::Input::Reset();
  // features is pasted between braces as raw JSON, so it must hold members without braces of their
  // own, such as "autoFocus": false.
  auto device = std::make_shared<engine::sim::ARSimulator>(engine::sim::ParseWorld(R"({
    "surfaces": [{"name": "floor", "size": [4, 4], "position": [0, 0, 0], "colour": "#806040"}],
    "device": {"screen": {"width": 480, "height": 640}, "orientation": [{"time": 0, "orientation": "Portrait"}],
               "camera": {"imageSize": [64, 48], "horizontalFov": 60}, "features": {)" +
                                                                                   features + R"(}},
    "camera": {"waypoints": [{"time": 0, "position": [0, 1.5, 0], "rotation": [90, 0, 0]}]},
    "tracking": {"planeDelaySeconds": 0.3, "cellSeenSeconds": 0.1}
  })"));
  engine::ARPlatform::Start(device);
  return device;
}
