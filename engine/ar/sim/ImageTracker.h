#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/WorldScene.h"

namespace engine::sim {

// A reference image as the tracker sees it: the entry's physical size and its picture in grey levels.
struct SimReferenceImage {
  std::string key;       // stable identity of the library entry (its guid as text)
  glm::vec2 size{0.0f};  // metres; the pose of a tracked print scales with size.x
  int width = 0, height = 0;
  std::vector<uint8_t> grey;  // row 0 at the picture's top
};

// What the camera shows of one print in this frame.
struct PrintObservation {
  int print = -1;
  const PrintLayout* layout = nullptr;
  const SimCamera* camera = nullptr;
  const CameraImageFrame* frame = nullptr;  // may be null when no picture could be had
  glm::vec2 corners[4];  // image pixels of the picture's top left, top right, bottom right, bottom left
};

// Decides which reference image, if any, a print in view is.
class IImageMatcher {
 public:
  virtual ~IImageMatcher() = default;
  // Index into `library`, or -1 when no entry matches.
  virtual int Match(const PrintObservation& obs, const std::vector<SimReferenceImage>& library) = 0;
};

// Compares grey levels: the print's area of the camera image is resampled upright on a small grid and correlated
// with each entry's picture on the same grid. Works with any picture source that renders the prints' pixels.
class GreyLevelImageMatcher : public IImageMatcher {
 public:
  explicit GreyLevelImageMatcher(int grid = 24, float threshold = 0.8f) : grid_(grid), threshold_(threshold) {}
  int Match(const PrintObservation& obs, const std::vector<SimReferenceImage>& library) override;

  // Zero-mean normalised correlation of two equally sized samples; 0 when either is flat.
  static float Correlation(const std::vector<float>& a, const std::vector<float>& b);
  // The picture resampled on a grid x grid raster (cell centres), grey 0..1.
  static std::vector<float> Resample(const SimReferenceImage& image, int grid);

 private:
  int grid_;
  float threshold_;
};

enum class SimTrackingState { None = 0, Limited = 1, Tracking = 2 };

struct SimTrackedImage {
  uint64_t id = 0;
  std::string referenceKey;
  int print = -1;
  WorldPose pose;        // estimated: the picture in its local X-Z plane, normal +Y
  glm::vec2 size{0.0f};  // the reference entry's size
  SimTrackingState state = SimTrackingState::None;
};

using SimImageChanges = ARTrackableChanges;

// Tracks prints that match a reference image. A print is tracked while it faces the camera in full view, spans
// enough of the image and matches; out of view it stays at its last pose in the Limited state. The pose comes from
// the entry's width: the camera sees an angle, so a print entered at twice its real width is placed twice as far.
class ImageTracker {
 public:
  explicit ImageTracker(const WorldScene& scene) : scene_(scene) {}

  // `frame` is fetched only when some print is in view (rendering costs).
  SimImageChanges Step(const SimCamera& camera, const std::vector<SimReferenceImage>& library, IImageMatcher& matcher,
                       const std::function<const CameraImageFrame*()>& frame);
  SimImageChanges Reset();

  const std::vector<SimTrackedImage>& images() const { return images_; }
  const SimTrackedImage* Find(uint64_t id) const;

  // Pose of a print as estimated from a reference width (exposed for tests of the rule itself).
  static WorldPose EstimatePose(glm::vec3 eye, const WorldPose& truePose, float trueWidth, float referenceWidth);

 private:
  const WorldScene& scene_;
  std::vector<SimTrackedImage> images_;
  uint64_t nextId_ = 1;
};

}  // namespace engine::sim
