/*
 * Holds the mapping between world, sensor image and screen for one device pose. The constructor
 * fixes the sensor's turn, its world rotation and the display scale, and the other methods derive
 * their results from these. Screen rays go through ScreenToImage and then ImageRay, while the
 * projection and display matrices express the same mapping for rendering.
 */
#include "engine/ar/sim/SimCamera.h"

#include <algorithm>
#include <cmath>

namespace engine::sim {
namespace {

// The turn is about the viewer's +Z; Portrait's -90 points the image's up axis to the screen's
// right.
float SensorAngleDegrees(WorldOrientation o) {
  switch (o) {
    case WorldOrientation::Portrait: return -90.0f;
    case WorldOrientation::PortraitUpsideDown: return 90.0f;
    case WorldOrientation::LandscapeRight: return 180.0f;
    default: return 0.0f;
  }
}

}  // namespace

SimCamera::SimCamera(const WorldDevice& device, const WorldPose& viewer, WorldOrientation orientation)
    : sensor_(device.camera), screen_(device.screenSize), viewer_(viewer), orientation_(orientation) {
  angle_ = glm::radians(SensorAngleDegrees(orientation));
  sensorRotation_ = glm::normalize(viewer.rotation * glm::angleAxis(angle_, glm::vec3(0, 0, 1)));
  bool quarter = orientation == WorldOrientation::Portrait || orientation == WorldOrientation::PortraitUpsideDown;
  glm::vec2 img(sensor_.imageSize);
  glm::vec2 shown = quarter ? glm::vec2(img.y, img.x) : img;
  // The larger ratio fills the screen and crops the rest: a 640x480 image in Portrait shows as
  // 480x640, so a 1080x2160 screen gives max(2.25, 3.375) = 3.375 and loses 270 screen pixels on
  // each side.
  scale_ = std::max(screen_.x / shown.x, screen_.y / shown.y);
}

Ray SimCamera::ImageRay(float u, float v) const {
  // v grows downwards while the sensor's Y points up, hence the minus.
  glm::vec3 d((u - sensor_.principalPoint.x) / sensor_.focalLength.x,
              -(v - sensor_.principalPoint.y) / sensor_.focalLength.y, 1.0f);
  return {viewer_.position, glm::normalize(sensorRotation_ * d)};
}

std::optional<glm::vec2> SimCamera::ProjectToImage(glm::vec3 world) const {
  glm::vec3 p = glm::inverse(sensorRotation_) * (world - viewer_.position);
  // Points behind the camera would project mirrored, and a depth near zero would blow up the
  // division.
  if (p.z <= 1e-6f) return std::nullopt;
  return glm::vec2(sensor_.principalPoint.x + sensor_.focalLength.x * p.x / p.z,
                   sensor_.principalPoint.y - sensor_.focalLength.y * p.y / p.z);
}

// Inverse of ImageToScreen. In the Portrait example above, screen point (1080, 1080) is 160 image
// pixels right of centre and maps to (320, 80), the first row left uncropped.
glm::vec2 SimCamera::ScreenToImage(glm::vec2 s) const {
  glm::vec2 p = (s - glm::vec2(screen_) * 0.5f) / scale_;  // viewer axes, image-pixel units
  glm::vec2 right(std::cos(angle_), std::sin(angle_));
  glm::vec2 up(-std::sin(angle_), std::cos(angle_));
  glm::vec2 half = glm::vec2(sensor_.imageSize) * 0.5f;
  return {half.x + glm::dot(p, right), half.y - glm::dot(p, up)};
}

glm::vec2 SimCamera::ImageToScreen(glm::vec2 image) const {
  glm::vec2 half = glm::vec2(sensor_.imageSize) * 0.5f;
  float a = image.x - half.x, b = half.y - image.y;  // along the sensor's right and up
  glm::vec2 right(std::cos(angle_), std::sin(angle_));
  glm::vec2 up(-std::sin(angle_), std::cos(angle_));
  return glm::vec2(screen_) * 0.5f + (right * a + up * b) * scale_;
}

glm::vec2 SimCamera::screenFocalLength() const {
  bool quarter = orientation_ == WorldOrientation::Portrait || orientation_ == WorldOrientation::PortraitUpsideDown;
  return quarter ? glm::vec2(sensor_.focalLength.y, sensor_.focalLength.x) * scale_ : sensor_.focalLength * scale_;
}

glm::mat4 SimCamera::ProjectionMatrix() const {
  glm::vec2 f = screenFocalLength();
  glm::vec2 c = screenPrincipalPoint();
  float n = sensor_.nearClip, fa = sensor_.farClip;
  glm::mat4 m(0.0f);  // glm is column-major: m[col][row]
  m[0][0] = 2.0f * f.x / screen_.x;
  m[1][1] = 2.0f * f.y / screen_.y;
  // Offsets for an off-centre principal point; they are zero when it sits mid-screen. Their sign
  // follows from w being -z here.
  m[2][0] = 1.0f - 2.0f * c.x / screen_.x;
  m[2][1] = 1.0f - 2.0f * c.y / screen_.y;
  m[2][2] = -(fa + n) / (fa - n);
  m[3][2] = -2.0f * fa * n / (fa - n);
  m[2][3] = -1.0f;
  return m;
}

glm::mat4 SimCamera::DisplayMatrix() const {
  // Affine map: three screen corners give it exactly.
  glm::vec2 img(sensor_.imageSize);
  auto uv = [&](glm::vec2 sn) {
    glm::vec2 p = ScreenToImage(sn * glm::vec2(screen_));
    return glm::vec2(p.x / img.x, 1.0f - p.y / img.y);
  };
  // The images of the origin and of the two unit steps give the offset and the two columns.
  glm::vec2 o = uv({0, 0}), ex = uv({1, 0}) - o, ey = uv({0, 1}) - o;
  glm::mat4 m(1.0f);
  m[0][0] = ex.x;
  m[1][0] = ey.x;
  m[2][0] = o.x;
  m[0][1] = ex.y;
  m[1][1] = ey.y;
  m[2][1] = o.y;
  m[2][2] = 1.0f;
  return m;
}

}  // namespace engine::sim
