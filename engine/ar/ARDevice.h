#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ar/ARTypes.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"

namespace engine {

class Mesh;

// One camera frame as the sensor delivers it: RGBA, 8 bits a channel, tightly packed, row 0 the top of the
// picture; depth in metres along the optical axis per pixel, 0 where nothing was hit. personDepth is the same where
// a person is seen (0 where none is, or where something stands in front of it); empty when the device sees no
// person or made no depth.
struct CameraImageFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::vector<float> depth;
  std::vector<float> personDepth;
};

struct XRCameraIntrinsics {
  Vector2 focalLength;     // pixels of the CPU image
  Vector2 principalPoint;  // pixels from the image's top left
  Vector2Int resolution;
};

// What the device can do at all (a request for something it cannot do is ignored).
struct ARDeviceFeatures {
  bool planeDetection = false;
  bool environmentDepth = false;
  bool peopleOcclusion = false;
  bool meshing = false;
  bool bodyTracking3D = false;
};

// Ids the device added, updated and removed since the changes were last taken.
struct ARTrackableChanges {
  std::vector<uint64_t> added, updated, removed;
  bool empty() const { return added.empty() && updated.empty() && removed.empty(); }
};

struct ARDevicePlane {
  uint64_t id = 0;
  Pose pose;                      // centre of the seen part; local +Y the normal
  Vector2 size;                   // extent along local X and Z
  std::vector<Vector2> boundary;  // convex, in the plane's X-Z coordinates from its centre, counter-clockwise
  PlaneAlignment alignment = PlaneAlignment::None;
};

// A hit on a plane (plane 0: an estimated one no plane stands for yet) or on a feature point.
struct ARDeviceRaycastHit {
  uint64_t plane = 0;
  TrackableType type = TrackableType::None;  // the one bit that matched
  float distance = 0.0f;
  Pose pose;
};

struct ARDeviceReferenceImage {
  std::string key;  // stable identity of the library entry
  Vector2 size;     // metres
  int width = 0, height = 0;
  std::vector<uint8_t> grey;  // row 0 at the picture's top
};

struct ARDeviceTrackedImage {
  uint64_t id = 0;
  std::string referenceKey;
  Pose pose;  // the picture in its local X-Z plane, normal +Y
  Vector2 size;
  TrackingState state = TrackingState::None;
};

// Occlusion modes as numbers (environment depth Disabled 0 .. Best 3, human stencil 0 .. 3, human depth 0 .. 2).
struct AROcclusionModes {
  int environmentDepth = 0;
  bool temporalSmoothing = false;
  int humanStencil = 0;
  int humanDepth = 0;
  int preference = 0;
};

struct ARDeviceMesh {
  std::string name;
  Pose pose;
  std::shared_ptr<Mesh> mesh;
};

// A person's skeleton in the joint order of HumanSkeleton.h.
struct ARDeviceBody {
  struct Joint {
    Pose localPose;   // relative to the parent joint
    Pose anchorPose;  // relative to the body's root
  };
  Pose root;
  bool inView = false;  // joints are only meaningful while in view
  std::vector<Joint> joints;
};

// What the AR managers ask of a device. The simulator is one; a phone's platform would be another. Frame-stepped:
// Update advances one frame, then the managers read what it reports. Requests take effect at the next frame.
class ARDevice {
 public:
  virtual ~ARDevice() = default;

  virtual void Update(float deltaTime) = 0;
  virtual ARDeviceFeatures features() const = 0;

  // Session.
  virtual bool running() const = 0;
  virtual void SetRunning(bool running) = 0;
  // Forgets planes and tracked images (reported removed).
  virtual void ResetSession() = 0;

  // The frame.
  virtual int frameNumber() const = 0;
  virtual double timestamp() const = 0;
  // This frame's picture; null when there is none. A holder keeps its frame while later ones arrive.
  virtual std::shared_ptr<const CameraImageFrame> AcquireFrame() = 0;
  virtual XRCameraIntrinsics intrinsics() const = 0;
  // The camera's pose in the session's space (+Z into the scene, +Y the screen's up).
  virtual Pose cameraPose() const = 0;
  // GL style for the screen, view space looking down -Z.
  virtual Matrix4x4 projectionMatrix() const = 0;
  // Screen uv to camera-image uv (both origin bottom left) for the screen, or for a view of another pixel size.
  virtual Matrix4x4 displayMatrix() const = 0;
  virtual Matrix4x4 DisplayMatrixFor(Vector2Int viewSize) const = 0;
  // The ray through a screen pixel (origin bottom left).
  virtual Ray ScreenPointToRay(Vector2 screenPoint) const = 0;

  // Focus.
  virtual void RequestAutoFocus(bool on) = 0;
  virtual bool autoFocusEnabled() const = 0;

  // Planes.
  virtual void SetPlaneDetection(bool running, bool horizontal, bool vertical) = 0;
  virtual ARTrackableChanges TakePlaneChanges() = 0;
  virtual bool TryGetPlane(uint64_t id, ARDevicePlane& plane) const = 0;

  // Plane (TrackableType::Planes bits) and feature point hits along a ray, planes first.
  virtual std::vector<ARDeviceRaycastHit> Raycast(const Ray& ray, TrackableType types) const = 0;

  // Tracked images.
  virtual void SetImageTracking(bool running, std::vector<ARDeviceReferenceImage> library) = 0;
  virtual ARTrackableChanges TakeImageChanges() = 0;
  virtual bool TryGetTrackedImage(uint64_t id, ARDeviceTrackedImage& image) const = 0;

  // Occlusion.
  virtual void RequestOcclusion(const AROcclusionModes& modes) = 0;
  virtual const AROcclusionModes& occlusionCurrent() const = 0;

  // Meshing.
  virtual bool meshing() const = 0;
  virtual void SetMeshing(bool running) = 0;
  virtual std::vector<ARDeviceMesh> Meshes() const = 0;

  // The person the device tracks; false when it sees none at all.
  virtual bool TryGetBody(ARDeviceBody& body) const = 0;
};

}  // namespace engine
