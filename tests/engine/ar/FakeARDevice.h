/*
 * Implements the AR device interface from plain public fields: a test writes what the device
 * should report, and the setters record what the managers asked for. Queries return the scripted
 * values unchanged, while plane and image changes are handed out once and then cleared. Update
 * advances the frame number and time and applies the pending autofocus and occlusion requests.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ar/ARDevice.h"

namespace artest {

// A device a test scripts by hand: it reports exactly what the test put in, so the managers can be checked
// against a second implementation of the interface. Requests take effect at the next Update, as on a phone.
class FakeARDevice : public engine::ARDevice {
 public:
  // What the test sets.
  engine::ARDeviceFeatures supported{true, true, true, true, true};
  // Null until a test sets it, and AcquireFrame then returns null too.
  std::shared_ptr<engine::CameraImageFrame> frame;
  engine::XRCameraIntrinsics cameraIntrinsics{{500, 500}, {320, 240}, {640, 480}};
  // Away from the origin, so code that ignores the camera pose gives a visibly different result.
  engine::Pose pose{{1, 2, 3}, engine::Quaternion::identity};
  engine::Matrix4x4 projection = engine::Matrix4x4::identity;
  engine::Matrix4x4 display = engine::Matrix4x4::identity;
  // Starts one unit above the origin and points straight down; it is returned for every screen
  // point.
  engine::Ray screenRay{{0, 1, 0}, {0, -1, 0}};
  std::map<uint64_t, engine::ARDevicePlane> planeData;
  // Independent of the data maps: a test that lists an id as added must also put its entry in
  // planeData or imageData, or the lookup for it returns false.
  engine::ARTrackableChanges planeChanges, imageChanges;
  std::vector<engine::ARDeviceRaycastHit> hits;
  std::map<uint64_t, engine::ARDeviceTrackedImage> imageData;
  std::vector<engine::ARDeviceMesh> meshData;
  std::optional<engine::ARDeviceBody> body;

  // What the managers asked for.
  bool planesRunning = false, horizontal = false, vertical = false;
  bool imagesRunning = false;
  std::vector<engine::ARDeviceReferenceImage> library;
  engine::AROcclusionModes occlusionRequested;
  // Mutable because Raycast is const yet records its arguments.
  mutable engine::Ray lastRay;
  mutable engine::TrackableType lastTypes = engine::TrackableType::None;

  void Update(float deltaTime) override {
    // Autofocus and occlusion wait for this call, so a value read straight after a request is
    // still the old one. Plane detection, image tracking and meshing switch at once in their
    // setters. The count and clock advance even when running_ is false.
    ++frame_;
    time_ += deltaTime;
    focusEnabled_ = focusRequested_;
    occlusion_ = occlusionRequested;
  }
  engine::ARDeviceFeatures features() const override { return supported; }

  bool running() const override { return running_; }
  void SetRunning(bool running) override { running_ = running; }
  void ResetSession() override {}

  int frameNumber() const override { return frame_; }
  double timestamp() const override { return time_; }
  std::shared_ptr<const engine::CameraImageFrame> AcquireFrame() override { return frame; }
  engine::XRCameraIntrinsics intrinsics() const override { return cameraIntrinsics; }
  engine::Pose cameraPose() const override { return pose; }
  engine::Matrix4x4 projectionMatrix() const override { return projection; }
  engine::Matrix4x4 displayMatrix() const override { return display; }
  engine::Matrix4x4 DisplayMatrixFor(engine::Vector2Int) const override { return display; }
  engine::Ray ScreenPointToRay(engine::Vector2) const override { return screenRay; }

  void RequestAutoFocus(bool on) override { focusRequested_ = on; }
  bool autoFocusEnabled() const override { return focusEnabled_; }

  void SetPlaneDetection(bool running, bool h, bool v) override {
    planesRunning = running;
    horizontal = h;
    vertical = v;
  }
  // Leaves an empty set behind, so a second call before the test scripts more changes reports
  // none.
  engine::ARTrackableChanges TakePlaneChanges() override { return std::exchange(planeChanges, {}); }
  bool TryGetPlane(uint64_t id, engine::ARDevicePlane& plane) const override {
    auto it = planeData.find(id);
    // On an unknown id the caller's plane is left untouched.
    if (it == planeData.end()) return false;
    plane = it->second;
    return true;
  }

  std::vector<engine::ARDeviceRaycastHit> Raycast(const engine::Ray& ray, engine::TrackableType types) const override {
    lastRay = ray;
    lastTypes = types;
    // The hits are not filtered by ray or types; a test checks those through lastRay and
    // lastTypes.
    return hits;
  }

  void SetImageTracking(bool running, std::vector<engine::ARDeviceReferenceImage> images) override {
    imagesRunning = running;
    library = std::move(images);
  }
  engine::ARTrackableChanges TakeImageChanges() override { return std::exchange(imageChanges, {}); }
  bool TryGetTrackedImage(uint64_t id, engine::ARDeviceTrackedImage& image) const override {
    auto it = imageData.find(id);
    if (it == imageData.end()) return false;
    image = it->second;
    return true;
  }

  void RequestOcclusion(const engine::AROcclusionModes& modes) override { occlusionRequested = modes; }
  const engine::AROcclusionModes& occlusionCurrent() const override { return occlusion_; }

  bool meshing() const override { return meshing_; }
  // Support is checked when the request is made: changing supported.meshing later does not alter
  // meshing_ until the next call.
  void SetMeshing(bool running) override { meshing_ = running && supported.meshing; }
  // Returned whether or not meshing is on.
  std::vector<engine::ARDeviceMesh> Meshes() const override { return meshData; }

  bool TryGetBody(engine::ARDeviceBody& out) const override {
    // An empty optional means no body is seen, and out keeps its old value.
    if (!body) return false;
    out = *body;
    return true;
  }

 private:
  bool running_ = true;
  int frame_ = 0;
  double time_ = 0.0;
  // Off until a request has been made and an Update has followed it.
  bool focusRequested_ = false, focusEnabled_ = false;
  bool meshing_ = false;
  engine::AROcclusionModes occlusion_;
};

}  // namespace artest
