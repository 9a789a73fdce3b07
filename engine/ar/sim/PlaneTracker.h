#pragma once

#include <cstdint>
#include <vector>

#include "engine/ar/ARDevice.h"
#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/WorldScene.h"

namespace engine::sim {

enum class SimPlaneAlignment {
  None = 0,
  HorizontalUp = 100,
  HorizontalDown = 101,
  Vertical = 200,
  NotAxisAligned = 300
};

struct SimPlane {
  uint64_t id = 0;
  int surface = -1;
  WorldPose pose;                   // centre of the seen part; local +Y the normal
  glm::vec2 size{0.0f};             // extent of the seen part along local X and Z
  std::vector<glm::vec2> boundary;  // convex hull in the plane's X-Z coordinates, from its centre, counter-clockwise
  SimPlaneAlignment alignment = SimPlaneAlignment::None;
};

using SimPlaneChanges = ARTrackableChanges;

enum class SimRayMask : uint32_t { WithinPolygon = 1, WithinBounds = 2, WithinInfinity = 4, Estimated = 8 };

struct SimPlaneHit {
  uint64_t plane = 0;  // 0 for an estimated hit on a surface that is no plane (yet)
  uint32_t type = 0;   // the tightest SimRayMask bit that matched
  float distance = 0.0f;
  WorldPose pose;
};

// Turns surfaces into planes as the camera sees them. Each surface is covered by a grid of cells; a cell is seen
// when its centre is in the camera's image, in range, facing the camera and not hidden. A surface becomes a plane
// once it has been in view for `planeDelaySeconds` and enough cells were seen; the plane then grows over the cells
// seen, its boundary the convex hull of their corners.
class PlaneTracker {
 public:
  explicit PlaneTracker(const WorldScene& scene);

  // One frame of `dt` seconds. detectHorizontal/detectVertical follow the requested detection mode.
  SimPlaneChanges Step(const SimCamera& camera, float dt, bool detectHorizontal, bool detectVertical);
  // Forgets every plane and what was seen; the planes are reported removed.
  SimPlaneChanges Reset();

  const std::vector<SimPlane>& planes() const { return planes_; }
  const SimPlane* Find(uint64_t id) const;
  // Hits of discovered planes for the mask bits (SimRayMask), nearest first. Estimated hits also use undiscovered
  // surfaces that are in view.
  std::vector<SimPlaneHit> Raycast(const Ray& ray, uint32_t mask) const;

  // Whether any part of the surface was in view at the last step.
  bool SurfaceInView(int surface) const {
    return surface >= 0 && static_cast<size_t>(surface) < grids_.size() && grids_[static_cast<size_t>(surface)].inView;
  }

  static SimPlaneAlignment AlignmentOf(const glm::quat& rotation);
  static bool Inside(const std::vector<glm::vec2>& convexPolygon, glm::vec2 p);

 private:
  struct Grid {
    int nx = 0, nz = 0;
    glm::vec2 cell{0.0f};
    std::vector<float> seenTime;
    std::vector<uint8_t> seen;
    int seenCount = 0;
    float inViewTime = 0.0f;
    bool inView = false;
    bool dirty = false;
    int plane = -1;  // index into planes_
  };
  void Rebuild(int surface, Grid& g);

  const WorldScene& scene_;
  std::vector<Grid> grids_;
  std::vector<SimPlane> planes_;
  uint64_t nextId_ = 1;
};

}  // namespace engine::sim
