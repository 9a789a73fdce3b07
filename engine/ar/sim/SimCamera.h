#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ar/sim/World.h"

namespace engine::sim {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

// The simulated phone at one instant: where it is, how it is held, and how its camera sensor and screen relate.
// The viewer frame is the screen's: +Z into the scene, +Y the screen's up. The sensor keeps its landscape
// orientation, so in Portrait its image is turned a quarter turn against the screen (image top at the screen's right).
// Image pixels: row 0 at the top. Screen pixels: origin at the bottom left, as touches report them.
class SimCamera {
 public:
  SimCamera(const WorldDevice& device, const WorldPose& viewer, WorldOrientation orientation);

  const WorldPose& viewer() const { return viewer_; }
  WorldOrientation orientation() const { return orientation_; }
  const WorldCamera& sensor() const { return sensor_; }
  glm::ivec2 screenSize() const { return screen_; }
  // Rotation of the sensor frame (+X image right, +Y image up, +Z forward) in the world.
  glm::quat sensorRotation() const { return sensorRotation_; }

  // Ray through the centre of image pixel (u, v); fractional coordinates are allowed.
  Ray ImageRay(float u, float v) const;
  // Image pixel coordinates of a world point in front of the camera, or none behind it.
  std::optional<glm::vec2> ProjectToImage(glm::vec3 world) const;

  // Screen pixel (origin bottom left) to image pixel, through the aspect-filling display of the camera image.
  glm::vec2 ScreenToImage(glm::vec2 screen) const;
  glm::vec2 ImageToScreen(glm::vec2 image) const;
  Ray ScreenRay(glm::vec2 screen) const {
    glm::vec2 p = ScreenToImage(screen);
    return ImageRay(p.x, p.y);
  }

  // Pixels of the screen per pixel of the image.
  float displayScale() const { return scale_; }
  // Focal lengths and principal point of the screen view, in screen pixels (principal point from the bottom left).
  glm::vec2 screenFocalLength() const;
  glm::vec2 screenPrincipalPoint() const { return ImageToScreen(sensor_.principalPoint); }
  // GL-style projection for the screen (view space looking down -Z), as the frame event reports it.
  glm::mat4 ProjectionMatrix() const;
  // Maps normalised screen coordinates (u, v, 1), origin bottom left, to normalised image texture coordinates,
  // origin at the image's bottom left (rows 0 and 1 of the matrix, column 2 the offset).
  glm::mat4 DisplayMatrix() const;

 private:
  WorldCamera sensor_;
  glm::ivec2 screen_;
  WorldPose viewer_;
  WorldOrientation orientation_;
  glm::quat sensorRotation_;
  float angle_;  // sensor's turn about the viewer's +Z, radians
  float scale_;
};

}  // namespace engine::sim
