#pragma once

#include <vector>

#include "engine/ar/ARTrackable.h"

namespace engine {

// A detected plane: its transform is the plane's centre (local +Y the normal, the plane its local X-Z).
class ARPlane : public ARTrackable {
 public:
  PlaneAlignment alignment() const { return alignment_; }
  // Convex boundary in the plane's own X-Z coordinates (x, z), counter-clockwise seen from above.
  const std::vector<Vector2>& boundary() const { return boundary_; }
  Vector3 center() const;
  Vector3 normal() const;
  // Half the size along local X and Z.
  Vector2 extents() const { return size_ * 0.5f; }
  Vector2 size() const { return size_; }
  Pose centerPose() const { return pose(); }

  void SetPlaneData(PlaneAlignment alignment, std::vector<Vector2> boundary, Vector2 size) {
    alignment_ = alignment;
    boundary_ = std::move(boundary);
    size_ = size;
  }

 private:
  PlaneAlignment alignment_ = PlaneAlignment::None;
  std::vector<Vector2> boundary_;
  Vector2 size_;
};

}  // namespace engine
