#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// A malformed BVH file. The message starts with the line, e.g. "BVH line 12: expected OFFSET".
class BvhError : public std::runtime_error {
 public:
  BvhError(int line, const std::string& what);
  int line() const { return line_; }

 private:
  int line_;
};

enum class BvhChannel { Xposition, Yposition, Zposition, Xrotation, Yrotation, Zrotation };

struct BvhJoint {
  std::string name;  // End Sites are named "<parent>_End"
  int parent = -1;
  Vector3 offset;
  std::vector<BvhChannel> channels;  // End Sites have none
  int firstChannel = 0;              // index of its first value in a frame
  bool endSite = false;
};

struct BvhLocalPose {
  Vector3 position;  // offset plus any position channels
  Quaternion rotation = Quaternion::identity;
};

// A motion file: a joint hierarchy and frames of channel values (positions in the file's units, angles in degrees).
struct BvhMotion {
  std::vector<BvhJoint> joints;  // parents before children
  int channelCount = 0;
  int frameCount = 0;
  float frameTime = 0.0f;     // seconds, > 0
  std::vector<float> values;  // frameCount × channelCount

  int FindJoint(std::string_view name) const;
  float duration() const { return static_cast<float>(frameCount) * frameTime; }
  // Local pose of a joint in one frame; rotation channels compose in the order the file lists them.
  BvhLocalPose LocalPose(int joint, int frame) const;
  // Between frames at time t (seconds): positions lerped, rotations slerped; wraps past the end when `loop`,
  // otherwise holds the last frame.
  BvhLocalPose Sample(int joint, float t, bool loop) const;
};

// Parses BVH text. Throws BvhError naming the line of the first fault.
BvhMotion ParseBvh(std::string_view text);
// Reads and parses a file; an unreadable file throws BvhError with line 0.
BvhMotion LoadBvhFile(const std::string& path);

}  // namespace engine
