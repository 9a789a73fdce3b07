#pragma once

#include <cstdint>
#include <vector>

namespace engine::pose {

// A landmark in the picture: x and y normalised to [0, 1] over its width and height (row 0 at the top), z the
// depth against the hips' midpoint at about the scale of x (smaller is nearer the camera).
struct NormalizedLandmark {
  float x = 0, y = 0, z = 0;
  float visibility = 0;  // likelihood that the landmark is in the picture and not hidden
  float presence = 0;    // likelihood that the landmark is in the picture
};

// A landmark in metres with its origin at the hips' midpoint, in the picture's axes: +x to the picture's right,
// +y down the picture, +z away from the camera.
struct Landmark {
  float x = 0, y = 0, z = 0;
  float visibility = 0;
  float presence = 0;
};

struct NormalizedLandmarkList {
  std::vector<NormalizedLandmark> landmark;
};

struct LandmarkList {
  std::vector<Landmark> landmark;
};

constexpr int kPoseLandmarkCount = 33;

}  // namespace engine::pose
