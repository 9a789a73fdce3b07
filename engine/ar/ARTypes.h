/*
 * Holds the small value types that the AR managers, trackables and raycasts pass between them.
 * Detection modes and raycast types are bit masks with their own operators, since scoped enums
 * have none built in. The other enums are plain choices with fixed numbers, and code that casts to
 * them from device values relies on those numbers.
 */
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// Identity of a trackable for the life of the session.
struct TrackableId {
  // Both halves default to 0, so a fresh id equals invalidId.
  uint64_t subId1 = 0;
  uint64_t subId2 = 0;
  static const TrackableId invalidId;
  bool operator==(const TrackableId&) const = default;
  std::string ToString() const;
};

enum class TrackingState { None = 0, Limited = 1, Tracking = 2 };

// Raycast masks; a hit reports the one bit that matched.
enum class TrackableType : uint32_t {
  None = 0,
  PlaneWithinPolygon = 1,
  PlaneWithinBounds = 2,
  PlaneWithinInfinity = 4,
  PlaneEstimated = 8,
  // The four plane bits together: 1 + 2 + 4 + 8.
  Planes = 15,
  FeaturePoint = 16,
  Image = 32,
  Face = 64,
  BoundingBox = 128,
  Depth = 256,
  // All nine bits from 1 to 256; a new type needs the next bit and a larger sum here.
  AllTypes = 511,
};
constexpr TrackableType operator|(TrackableType a, TrackableType b) {
  return static_cast<TrackableType>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr TrackableType operator&(TrackableType a, TrackableType b) {
  return static_cast<TrackableType>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
// One shared bit is enough: Planes against PlaneEstimated is 15 & 8 = 8, so true.
constexpr bool HasAny(TrackableType mask, TrackableType bits) { return (mask & bits) != TrackableType::None; }

enum class PlaneAlignment { None = 0, HorizontalUp = 100, HorizontalDown = 101, Vertical = 200, NotAxisAligned = 300 };

enum class PlaneDetectionMode : uint32_t { None = 0, Horizontal = 1, Vertical = 2 };
constexpr PlaneDetectionMode operator|(PlaneDetectionMode a, PlaneDetectionMode b) {
  return static_cast<PlaneDetectionMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr PlaneDetectionMode operator&(PlaneDetectionMode a, PlaneDetectionMode b) {
  return static_cast<PlaneDetectionMode>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}

// The axis helpers rotate the engine's unit axes by `rotation`; `position` plays no part in them.
struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 forward() const { return rotation * Vector3::forward; }
  Vector3 up() const { return rotation * Vector3::up; }
  Vector3 right() const { return rotation * Vector3::right; }
};

// Support of a feature as a subsystem descriptor reports it.
enum class Supported { Unknown = 0, Unsupported = 1, Supported = 2 };

enum class CameraFocusMode { Fixed = 0, Auto = 1 };

// ARSession::state() returns just Unsupported, Ready or SessionTracking.
enum class ARSessionState {
  None = 0,
  Unsupported = 1,
  CheckingAvailability = 2,
  NeedsInstall = 3,
  Installing = 4,
  Ready = 5,
  SessionInitializing = 6,
  SessionTracking = 7,
};

enum class EnvironmentDepthMode { Disabled = 0, Fastest = 1, Medium = 2, Best = 3 };
enum class HumanSegmentationStencilMode { Disabled = 0, Fastest = 1, Medium = 2, Best = 3 };
// Best is 2 here but 3 in the two enums above, so values must not be cast across.
enum class HumanSegmentationDepthMode { Disabled = 0, Fastest = 1, Best = 2 };
enum class OcclusionPreferenceMode { PreferEnvironmentOcclusion = 0, PreferHumanOcclusion = 1, NoOcclusion = 2 };

}  // namespace engine
