#include <algorithm>
#include <cmath>

#include "engine/ar/sim/ICameraImageSource.h"

namespace engine::sim {
namespace {
// World colours are display values already: no further encoding.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

bool SoftwareCameraImageSource::Render(const WorldScene& scene, const SimCamera& camera, CameraImageFrame& out) {
  const WorldCamera& cam = camera.sensor();
  out.width = cam.imageSize.x;
  out.height = cam.imageSize.y;
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  out.depth.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
  glm::vec3 forward = camera.sensorRotation() * glm::vec3(0, 0, 1);
  const glm::vec3 sky(0.55f, 0.6f, 0.65f);
  for (int v = 0; v < out.height; ++v) {
    for (int u = 0; u < out.width; ++u) {
      Ray ray = camera.ImageRay(static_cast<float>(u) + 0.5f, static_cast<float>(v) + 0.5f);
      auto hit = scene.Raycast(ray, cam.farClip);
      size_t i = static_cast<size_t>(v) * out.width + u;
      glm::vec3 c = sky;
      if (hit) {
        float z = hit->distance * glm::dot(ray.direction, forward);
        if (z >= cam.nearClip) {
          c = scene.Colour(*hit);
          out.depth[i] = z;
        }
      }
      uint8_t* px = &out.rgba[i * 4];
      px[0] = ToByte(c.r);
      px[1] = ToByte(c.g);
      px[2] = ToByte(c.b);
      px[3] = 255;
    }
  }
  return true;
}

}  // namespace engine::sim
