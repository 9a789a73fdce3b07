#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ar/ARDevice.h"
#include "engine/ar/sim/ICameraImageSource.h"
#include "engine/ar/sim/ImageTracker.h"
#include "engine/ar/sim/InteractiveViewer.h"
#include "engine/ar/sim/PlaneTracker.h"
#include "engine/ar/sim/SimCamera.h"
#include "engine/ar/sim/WorldScene.h"

namespace engine::sim {

using SimOcclusionModes = AROcclusionModes;

// The simulated AR device: a world, a phone moving through it along its camera path, and what its AR platform
// would report. Frame-stepped: Update(dt) advances one frame. Changes of planes and tracked images collect until
// the managers take them (TakePlaneChanges / TakeImageChanges), so nothing is lost between frames.
class ARSimulator : public ARDevice {
 public:
  explicit ARSimulator(World world);
  ~ARSimulator() override;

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
  void Update(float deltaTime) override;
  int frameNumber() const override { return frame_; }
  double timestamp() const override { return time_; }
  const SimCamera& camera() const { return *camera_; }
  // Present when the world's camera path is "interactive".
  InteractiveViewer* interactiveViewer() { return interactive_.get(); }

  // The camera picture of this frame, rendered on first request; null when the source gives none. A holder keeps
  // its frame: the next frame renders into a new buffer while an old one is still held.
  std::shared_ptr<const CameraImageFrame> AcquireFrame() override;

  // Session.
  bool running() const override { return running_; }
  void SetRunning(bool running) override { running_ = running; }
  // Clears planes and tracked images (reported removed) and what was seen of the surfaces.
  void ResetSession() override;

  // Focus: a request takes effect at the next frame, and only where the device has auto focus.
  void RequestAutoFocus(bool on) override { focusRequested_ = on; }
  bool autoFocusRequested() const { return focusRequested_; }
  bool autoFocusEnabled() const override { return focusEnabled_; }

  // Planes.
  void SetPlaneDetection(bool running, bool horizontal, bool vertical) override;
  const PlaneTracker& planes() const { return *planes_; }
  SimPlaneChanges TakePlaneChanges() override;

  // Images.
  void SetImageTracking(bool running, std::vector<ARDeviceReferenceImage> library) override;
  const ImageTracker& images() const { return *images_; }
  SimImageChanges TakeImageChanges() override;

  // Occlusion: requests take effect at the next frame; an unsupported kind stays Disabled.
  void RequestOcclusion(const SimOcclusionModes& modes) override { occlusionRequested_ = modes; }
  const SimOcclusionModes& occlusionRequested() const { return occlusionRequested_; }
  const SimOcclusionModes& occlusionCurrent() const override { return occlusionCurrent_; }

  // Meshing runs only where the device supports it.
  void SetMeshing(bool running) override { meshing_ = running && world().device.features.meshing; }
  bool meshing() const override { return meshing_; }

  // The rest of the device, read from the world and the camera of this frame.
  ARDeviceFeatures features() const override;
  XRCameraIntrinsics intrinsics() const override;
  Pose cameraPose() const override;
  Matrix4x4 projectionMatrix() const override;
  Matrix4x4 displayMatrix() const override;
  Matrix4x4 DisplayMatrixFor(Vector2Int viewSize) const override;
  engine::Ray ScreenPointToRay(Vector2 screenPoint) const override;
  bool TryGetPlane(uint64_t id, ARDevicePlane& plane) const override;
  std::vector<ARDeviceRaycastHit> Raycast(const engine::Ray& ray, TrackableType types) const override;
  bool TryGetTrackedImage(uint64_t id, ARDeviceTrackedImage& image) const override;
  // The sensor meshes what it has seen; the simulator knows the room, so every surface at once.
  std::vector<ARDeviceMesh> Meshes() const override;
  // The world's person: in view while the hips are in front of the camera and inside its picture.
  bool TryGetBody(ARDeviceBody& body) const override;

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
