#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/World.h"

namespace engine::sim {

struct SurfaceHit {
  int surface = -1;
  float distance = 0.0f;  // along the ray, metres
  glm::vec3 point{0.0f};
  glm::vec2 local{0.0f};  // in the surface's X-Z plane, from its centre
};

// A picture as the world shows it: RGBA, 8 bits a channel, row 0 the picture's top.
struct WorldImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // Nearest pixel at uv in [0,1]^2, (0,0) the top left; linear 0..1 values.
  glm::vec4 Sample(glm::vec2 uv) const;
};

// Reads a PNG or JPEG file; none when it cannot be read or decoded.
std::shared_ptr<const WorldImage> LoadWorldImage(const std::string& path);

// A print made ready for sampling: its pose, its extent and, for a QR code, its module grid.
struct PrintLayout {
  WorldPose pose;             // centre; lies in its local X-Z plane, local +Z the picture's up
  glm::vec2 size{0.0f};       // printed width and height (QR: the symbol without its quiet zone)
  int modules = 0;            // QR: modules a side
  std::vector<uint8_t> dark;  // QR: modules, row 0 at the picture's top
  int margin = 0;
  std::shared_ptr<const WorldImage> picture;  // picture prints
  // Extent of what is printed, quiet zone included.
  glm::vec2 paperSize() const;
};

// The world's geometry as the simulator queries it: rays against surfaces, colours of surface points with their prints.
class WorldScene {
 public:
  // Throws WorldError when a print cannot be made (e.g. a text too long for any QR symbol) or a picture file of a
  // print or surface cannot be read. Files resolve against the world's folder, then the packaged worlds folder.
  explicit WorldScene(World world);

  const World& world() const { return world_; }
  const std::vector<PrintLayout>& prints() const { return prints_; }
  // Per surface: its texture, or null for a plain colour.
  const std::vector<std::shared_ptr<const WorldImage>>& surfaceTextures() const { return textures_; }
  // Where a file named in the world is found; empty when nowhere.
  std::string ResolveFile(const std::string& name) const;

  static std::optional<SurfaceHit> Intersect(const WorldSurface& s, const Ray& ray, float maxDistance);
  // Nearest surface along the ray within maxDistance; `ignore` skips one surface.
  std::optional<SurfaceHit> Raycast(const Ray& ray, float maxDistance, int ignore = -1) const;
  // True when nothing hides the point from `from` (the point's own surface is ignored).
  bool Visible(glm::vec3 from, glm::vec3 point, int surface) const;

  // Linear RGB of a surface point, prints drawn on top (the later print wins where two overlap).
  glm::vec3 Colour(const SurfaceHit& hit) const;
  // Grey level (0..1) of a print at a point of its picture given in [0,1]^2, (0,0) its top left.
  float PrintGrey(int print, glm::vec2 uv) const;

 private:
  World world_;
  std::vector<PrintLayout> prints_;
  std::vector<glm::quat> inverse_;  // per surface
  std::vector<std::shared_ptr<const WorldImage>> textures_;
};

}  // namespace engine::sim
