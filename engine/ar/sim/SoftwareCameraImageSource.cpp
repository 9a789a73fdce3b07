#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/ar/sim/WorldMeshes.h"

namespace engine::sim {
namespace {
// World colours are display values already: no further encoding.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A person box ready for ray casts: the inverse of its unit-cube placement and a bounding sphere to skip it fast.
struct CastBox {
  glm::mat4 inverse;
  glm::vec3 centre;
  float radius2;
  glm::vec3 colour;
};

std::vector<CastBox> CastBoxes(const std::vector<PersonBox>& boxes) {
  std::vector<CastBox> out;
  for (const PersonBox& b : boxes) {
    glm::vec3 c(b.model[3]);
    float r = 0.5f * (glm::length(glm::vec3(b.model[0])) + glm::length(glm::vec3(b.model[1])) +
                      glm::length(glm::vec3(b.model[2])));
    out.push_back({glm::inverse(b.model), c, r * r, b.colour});
  }
  return out;
}

// Distance along the (unit) ray to the nearest box face in front of it, or none.
bool HitBox(const CastBox& b, const Ray& ray, float& t, float& nearest) {
  glm::vec3 oc = ray.origin - b.centre;
  float along = glm::dot(oc, ray.direction);
  if (glm::dot(oc, oc) - along * along > b.radius2) return false;
  // The ray in the cube's space keeps its parameter: points map linearly.
  glm::vec3 o(b.inverse * glm::vec4(ray.origin, 1.0f)), d(b.inverse * glm::vec4(ray.direction, 0.0f));
  float lo = -std::numeric_limits<float>::infinity(), hi = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    if (std::abs(d[a]) < 1e-12f) {
      if (o[a] < -0.5f || o[a] > 0.5f) return false;
      continue;
    }
    float t0 = (-0.5f - o[a]) / d[a], t1 = (0.5f - o[a]) / d[a];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return false;
  }
  float hit = lo > 0.0f ? lo : hi;
  if (hit <= 0.0f || hit >= nearest) return false;
  t = hit;
  nearest = hit;
  return true;
}

}  // namespace

bool SoftwareCameraImageSource::Render(const WorldScene& scene, const SimCamera& camera, CameraImageFrame& out) {
  const WorldCamera& cam = camera.sensor();
  out.width = cam.imageSize.x;
  out.height = cam.imageSize.y;
  const size_t pixels = static_cast<size_t>(out.width) * out.height;
  out.rgba.assign(pixels * 4, 0);
  out.depth.assign(pixels, 0.0f);
  const auto& person = scene.world().person;
  std::vector<CastBox> boxes;
  if (person) {
    boxes = CastBoxes(PersonBoxes(*person, static_cast<float>(time_)));
    out.personDepth.assign(pixels, 0.0f);
  } else {
    out.personDepth.clear();
  }
  glm::vec3 forward = camera.sensorRotation() * glm::vec3(0, 0, 1);
  const glm::vec3 sky(0.55f, 0.6f, 0.65f);
  for (int v = 0; v < out.height; ++v) {
    for (int u = 0; u < out.width; ++u) {
      Ray ray = camera.ImageRay(static_cast<float>(u) + 0.5f, static_cast<float>(v) + 0.5f);
      const float cosine = glm::dot(ray.direction, forward);
      size_t i = static_cast<size_t>(v) * out.width + u;
      glm::vec3 c = sky;
      float z = 0.0f;
      if (auto hit = scene.Raycast(ray, cam.farClip)) {
        float hz = hit->distance * cosine;
        if (hz >= cam.nearClip) {
          c = scene.Colour(*hit);
          z = hz;
        }
      }
      // The person's nearest box, as the renderer's depth test would pick it.
      float nearest = cam.farClip / std::max(cosine, 1e-6f), t = 0.0f;
      const CastBox* front = nullptr;
      for (const CastBox& b : boxes)
        if (HitBox(b, ray, t, nearest)) front = &b;
      if (front) {
        float pz = nearest * cosine;
        if (pz >= cam.nearClip && (z == 0.0f || pz < z)) {
          out.personDepth[i] = pz;
          c = front->colour;
          z = pz;
        }
      }
      out.depth[i] = z;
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
