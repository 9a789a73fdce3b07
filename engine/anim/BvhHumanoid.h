#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/anim/BvhImporter.h"
#include "engine/anim/HumanBodyBones.h"
#include "engine/math/Vector3.h"

namespace engine {

// Humanoid bone a motion joint of this name plays (common naming schemes of motion files, case-insensitive: prefixes
// such as "mixamorig:", sides as "Left", "L_", "_L" or "L "), or none.
std::optional<HumanBodyBones> HumanBoneForBvhJoint(const std::string& name);

// How a motion file's skeleton plays a humanoid: which joint plays each bone, and how its frame turns into ours.
struct BvhHumanoidMap {
  std::map<HumanBodyBones, int> joints;  // joint index per bone
  bool mirrorX = false;                  // a right-handed file, mirrored across X into our frame
  Vector3 facing = Vector3::forward;     // the way the rest skeleton faces, after mirroring
  float unitScale = 1.0f;                // metres per file unit
  std::string problem;                   // why the map is not a complete humanoid; empty when it is
};

// Maps by the common joint names, failing that by the skeleton's shape. With `keepPartialNames` a skeleton that
// neither makes complete keeps the bones its names give (otherwise the shape's attempt).
BvhHumanoidMap MapBvhHumanoid(const BvhMotion& motion, bool keepPartialNames = false);

// Rest position of every joint (its OFFSET chain) in the file's frame and units.
std::vector<Vector3> BvhRestPositions(const BvhMotion& motion);

}  // namespace engine
