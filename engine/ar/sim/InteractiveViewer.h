#pragma once

#include "engine/ar/sim/World.h"
#include "engine/math/Vector2.h"

namespace engine::sim {

// The viewer of a world whose camera path is "interactive", moved by engine::Input: W/S forward and back and A/D
// left and right along the ground, Q/E down and up; dragging with the mouse (button 0) turns the view, right
// and left about the vertical, up and down up to 89 degrees. Starts at the path's first waypoint.
class InteractiveViewer {
 public:
  explicit InteractiveViewer(const WorldPose& start);

  void Step(float deltaTime);
  WorldPose pose() const;

  float metresPerSecond = 1.0f;
  float degreesPerPixel = 0.2f;

 private:
  glm::vec3 position_;
  float yaw_ = 0.0f, pitch_ = 0.0f;  // degrees; positive pitch looks down
  bool dragging_ = false;
  Vector2 last_;
};

}  // namespace engine::sim
