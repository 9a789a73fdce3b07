/*
 * Keeps the viewer as a position plus yaw and pitch, which Step changes from mouse and keys and
 * pose() turns into a rotation. Any roll in the start pose is dropped.
 */
#include "engine/ar/sim/InteractiveViewer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Input.h"

namespace engine::sim {

InteractiveViewer::InteractiveViewer(const WorldPose& start) : position_(start.position) {
  glm::vec3 f = start.rotation * glm::vec3(0, 0, 1);
  yaw_ = glm::degrees(std::atan2(f.x, f.z));
  // The clamp keeps rounding just past 1 from making asin return NaN.
  pitch_ = glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f)));
}

WorldPose InteractiveViewer::pose() const {
  // Pitch applies first, then yaw about the vertical, so the horizon stays level.
  glm::quat q =
      glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(pitch_), glm::vec3(1, 0, 0));
  return {position_, glm::normalize(q)};
}

void InteractiveViewer::Step(float dt) {
  if (Input::GetMouseButton(0)) {
    Vector2 now = Input::mousePosition();
    // The first frame of a press only records the mouse, which avoids a jump.
    if (dragging_) {
      yaw_ += (now.x - last_.x) * degreesPerPixel;
      pitch_ = std::clamp(pitch_ - (now.y - last_.y) * degreesPerPixel, -89.0f, 89.0f);
    }
    dragging_ = true;
    last_ = now;
  } else {
    dragging_ = false;
  }
  float yaw = glm::radians(yaw_);
  glm::vec3 forward(std::sin(yaw), 0, std::cos(yaw)), right(std::cos(yaw), 0, -std::sin(yaw));
  glm::vec3 move(0.0f);
  if (Input::GetKey(KeyCode::W)) move += forward;
  if (Input::GetKey(KeyCode::S)) move -= forward;
  if (Input::GetKey(KeyCode::D)) move += right;
  if (Input::GetKey(KeyCode::A)) move -= right;
  if (Input::GetKey(KeyCode::E)) move.y += 1.0f;
  if (Input::GetKey(KeyCode::Q)) move.y -= 1.0f;
  // Normalising makes W+D as fast as W alone.
  if (glm::dot(move, move) > 0.0f) position_ += glm::normalize(move) * metresPerSecond * std::max(dt, 0.0f);
}

}  // namespace engine::sim
