#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
struct BvhMotion;
}

namespace engine::sim {

// A malformed world file. The message names the field, e.g. "world.surfaces[2].size: expected an array of 2 numbers".
class WorldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WorldPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // glm order: w, x, y, z
};

// A flat rectangle lying in its local X-Z plane, normal local +Y, centred on its pose.
struct WorldSurface {
  std::string name;
  std::string kind;      // free label: "floor", "wall", "table", ...
  glm::vec2 size{1.0f};  // extent along local X and local Z, metres
  WorldPose pose;
  glm::vec4 colour{0.5f, 0.5f, 0.5f, 1.0f};
  std::string texture;     // optional picture file, relative to the world file
  bool detectable = true;  // whether the platform may turn it into a plane
};

enum class PrintKind { QRCode, Picture };

// A print lying on a surface: a QR symbol from its text or a picture.
struct WorldPrint {
  std::string name;
  PrintKind kind = PrintKind::QRCode;
  int surface = -1;          // index into World::surfaces
  glm::vec2 position{0.0f};  // centre in the surface's local X-Z plane, metres
  float rotation = 0.0f;     // degrees about the surface normal
  float width = 0.1f;        // printed width, metres (QR: the symbol without its quiet zone)
  float height = 0.1f;       // printed height, metres (QR: equal to width)
  std::string text;          // QR: the encoded text
  int margin = 4;            // QR: white quiet-zone width in modules, printed around the symbol
  std::string file;          // picture file, relative to the world file
};

// A file the world serves over https on loopback while the app runs on it, as a model's host would.
struct WorldHostedFile {
  std::string url;   // https://NAME.test/PATH
  std::string host;  // NAME.test, lower case
  std::string path;  // /PATH
  std::string file;  // relative to the world file
  int status = 200;
  std::string contentType = "application/octet-stream";
  float delaySeconds = 0.0f;             // before the response starts
  std::optional<int64_t> truncateBytes;  // body bytes sent before the connection closes; the full length is announced
};

struct WorldPersonKey {
  float time = 0.0f;
  WorldPose pose;
};

// A humanoid in the room: a body moved by a motion file, its root by a list of timed poses (see PersonMotion.h).
struct WorldPerson {
  float height = 1.7f;
  WorldPose pose;
  std::string motion;                 // BVH file, relative to the world file
  std::vector<WorldPersonKey> poses;  // root poses over time (in place of `pose` when given)
  bool loop = true;
  // The fixed body pose: local rotation per joint of the body skeleton (see HumanSkeleton.h), identity where the
  // world gives none; empty when the world gives no pose.
  std::vector<glm::quat> jointRotations;
  // The motion file read (by WorldScene); null without one.
  std::shared_ptr<const BvhMotion> motionData;
};

enum class WorldOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4
};

struct WorldOrientationKey {
  float time = 0.0f;
  WorldOrientation orientation = WorldOrientation::Portrait;
};

struct WorldFeatures {
  bool planeDetection = true;
  bool imageTracking = true;
  bool environmentDepth = false;
  bool peopleOcclusion = false;
  bool meshing = false;
  bool bodyTracking3D = false;
  bool autoFocus = true;
};

// Camera sensor: intrinsics in pixels of the CPU image, which keeps the sensor's landscape orientation.
struct WorldCamera {
  glm::ivec2 imageSize{1280, 960};
  glm::vec2 focalLength{1000.0f, 1000.0f};
  glm::vec2 principalPoint{640.0f, 480.0f};
  float nearClip = 0.05f;
  float farClip = 20.0f;
};

struct WorldDevice {
  glm::ivec2 screenSize{1080, 2340};
  float dpi = 440.0f;
  std::vector<WorldOrientationKey> orientation;  // sorted by time; empty means Portrait throughout
  WorldCamera camera;
  WorldFeatures features;
};

struct WorldWaypoint {
  float time = 0.0f;
  WorldPose pose;  // pose of the viewer: +Z forward, +Y the screen's up
};

enum class CameraPathMode { Waypoints, Interactive };

struct WorldCameraPath {
  CameraPathMode mode = CameraPathMode::Waypoints;
  bool loop = false;
  std::vector<WorldWaypoint> waypoints;  // sorted by time, at least one
};

// How honest the simulated tracking is; the defaults suit a phone.
struct WorldTracking {
  float planeCellSize = 0.1f;            // metres per cell of the seen-area grid
  float cellSeenSeconds = 0.3f;          // a cell counts as seen after this much time in view
  float planeDelaySeconds = 1.0f;        // a surface must be in view this long before it becomes a plane
  int planeMinCells = 4;                 // seen cells a new plane needs
  float maxDistance = 6.0f;              // cells farther than this are not seen
  float imageMinScreenFraction = 0.05f;  // a print must span this fraction of the image width to be tracked
};

struct World {
  std::string name;
  std::string baseDirectory;  // folder of the world file; relative file names resolve against it
  std::vector<WorldSurface> surfaces;
  std::vector<WorldPrint> prints;
  std::vector<WorldHostedFile> hostedFiles;
  std::optional<WorldPerson> person;
  WorldDevice device;
  WorldCameraPath cameraPath;
  WorldTracking tracking;

  int FindSurface(std::string_view name) const;
  // World pose of a print's centre: lying in its surface's plane, normal along the surface normal.
  WorldPose PrintPose(const WorldPrint& print) const;
};

// Parses a world from JSON text. Throws WorldError naming the missing or invalid field; unknown fields are ignored.
World ParseWorld(std::string_view json, std::string baseDirectory = {});
// Reads and parses a world file; a file that cannot be read throws WorldError too.
World LoadWorldFile(const std::string& path);

// The viewer pose at time t along the path (linear position, spherical rotation, held at the ends or looped).
WorldPose SampleCameraPath(const WorldCameraPath& path, float t);
WorldOrientation SampleOrientation(const WorldDevice& device, float t);
// The person's root pose at time t: its timed poses when it has any, else its pose.
WorldPose SamplePersonRoot(const WorldPerson& person, float t);

}  // namespace engine::sim
