#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/ar/sim/ImageTracker.h"
#include "engine/ar/sim/InteractiveViewer.h"
#include "engine/ar/sim/PlaneTracker.h"
#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/WorldScene.h"

namespace engine::sim {

// Occlusion modes as numbers (environment depth Disabled 0 .. Best 3, human stencil 0 .. 3, human depth 0 .. 2).
struct SimOcclusionModes {
  int environmentDepth = 0;
  bool temporalSmoothing = false;
  int humanStencil = 0;
  int humanDepth = 0;
  int preference = 0;
};

// The simulated AR device: a world, a phone moving through it along its camera path, and what its AR platform
// would report. Frame-stepped: Update(dt) advances one frame. Changes of planes and tracked images collect until
// the managers take them (TakePlaneChanges / TakeImageChanges), so nothing is lost between frames.
class ARSimulator {
 public:
  explicit ARSimulator(World world);
  ~ARSimulator();

  const World& world() const { return scene_->world(); }
  const WorldScene& scene() const { return *scene_; }

  // Starts with MakeDefaultCameraImageSource(): rendered when a GL context exists, else ray cast.
  void SetCameraImageSource(std::unique_ptr<ICameraImageSource> source);
  void SetImageMatcher(std::unique_ptr<IImageMatcher> matcher);
  // A test (or a tool) sets the viewer pose; none returns to the camera path, or, for an "interactive" path, to
  // the keyboard and mouse (see InteractiveViewer).
  void SetViewerOverride(std::optional<WorldPose> pose) { viewerOverride_ = pose; }
  // When set (default), the device's screen size, dpi and orientation timeline are applied to engine::Screen,
  // and the camera follows the Screen's orientation. Otherwise the timeline is used directly.
  void SetDrivesScreen(bool drives) { drivesScreen_ = drives; }
  // Called whenever the device orientation of the timeline changes.
  std::function<void(WorldOrientation)> onDeviceOrientationChanged;

  // One frame.
  void Update(float deltaTime);
  int frameNumber() const { return frame_; }
  double timestamp() const { return time_; }
  const SimCamera& camera() const { return *camera_; }
  // Present when the world's camera path is "interactive".
  InteractiveViewer* interactiveViewer() { return interactive_.get(); }

  // The camera picture of this frame, rendered on first request; null when the source gives none. A holder keeps
  // its frame: the next frame renders into a new buffer while an old one is still held.
  std::shared_ptr<const CameraImageFrame> AcquireFrame();

  // Session.
  bool running() const { return running_; }
  void SetRunning(bool running) { running_ = running; }
  // Clears planes and tracked images (reported removed) and what was seen of the surfaces.
  void ResetSession();

  // Focus: a request takes effect at the next frame, and only where the device has auto focus.
  void RequestAutoFocus(bool on) { focusRequested_ = on; }
  bool autoFocusRequested() const { return focusRequested_; }
  bool autoFocusEnabled() const { return focusEnabled_; }

  // Planes.
  void SetPlaneDetection(bool running, bool horizontal, bool vertical);
  const PlaneTracker& planes() const { return *planes_; }
  SimPlaneChanges TakePlaneChanges();

  // Images.
  void SetImageTracking(bool running, std::vector<SimReferenceImage> library);
  const ImageTracker& images() const { return *images_; }
  SimImageChanges TakeImageChanges();

  // Occlusion: requests take effect at the next frame; an unsupported kind stays Disabled.
  void RequestOcclusion(const SimOcclusionModes& modes) { occlusionRequested_ = modes; }
  const SimOcclusionModes& occlusionRequested() const { return occlusionRequested_; }
  const SimOcclusionModes& occlusionCurrent() const { return occlusionCurrent_; }

  // Meshing runs only where the device supports it.
  void SetMeshing(bool running) { meshing_ = running && world().device.features.meshing; }
  bool meshing() const { return meshing_; }

 private:
  std::unique_ptr<WorldScene> scene_;
  std::unique_ptr<PlaneTracker> planes_;
  std::unique_ptr<ImageTracker> images_;
  std::unique_ptr<ICameraImageSource> source_;
  std::unique_ptr<IImageMatcher> matcher_;
  std::unique_ptr<SimCamera> camera_;
  std::unique_ptr<InteractiveViewer> interactive_;
  std::optional<WorldPose> viewerOverride_;
  std::shared_ptr<CameraImageFrame> frameImage_;
  int renderedFrame_ = -1;
  bool renderedOk_ = false;
  int frame_ = 0;
  double time_ = 0.0;
  bool running_ = true;
  bool drivesScreen_ = true;
  bool focusRequested_ = false;
  bool focusEnabled_ = false;
  bool planeRunning_ = false, detectHorizontal_ = true, detectVertical_ = true;
  bool imageRunning_ = false;
  bool meshing_ = false;
  std::vector<SimReferenceImage> library_;
  SimPlaneChanges pendingPlanes_;
  SimImageChanges pendingImages_;
  SimOcclusionModes occlusionRequested_, occlusionCurrent_;
  WorldOrientation lastDeviceOrientation_ = WorldOrientation::Unknown;
};

}  // namespace engine::sim
