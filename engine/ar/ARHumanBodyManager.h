#pragma once

#include <array>
#include <map>
#include <vector>

#include "engine/ar/ARPlatform.h"
#include "engine/ar/ARTrackable.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;

struct XRHumanBodyJoint {
  int index = -1;
  int parentIndex = -1;
  Vector3 localScale{1, 1, 1};
  Pose localPose;  // relative to the parent joint
  Vector3 anchorScale{1, 1, 1};
  Pose anchorPose;  // relative to the body's anchor
  bool tracked = false;
};

constexpr int kHumanBodyJointCount = 91;

class ARHumanBody : public ARTrackable {
 public:
  // Empty until the body has joints.
  const std::vector<XRHumanBodyJoint>& joints() const { return joints_; }
  void SetJoints(std::vector<XRHumanBodyJoint> joints) { joints_ = std::move(joints); }

 private:
  std::vector<XRHumanBodyJoint> joints_;
};

struct XRHumanBodySubsystemDescriptor {
  bool supportsHumanBody2D = false;
  bool supportsHumanBody3D = false;
  bool supportsHumanBody3DScaleEstimation = false;
};

struct ARHumanBodiesChangedEventArgs {
  std::vector<ARHumanBody*> added, updated, removed;
};

// 3D bodies of people in view (91 joints each) where the device supports it.
class ARHumanBodyManager : public ARManager {
 public:
  Event<const ARHumanBodiesChangedEventArgs&> humanBodiesChanged;
  Ref<GameObject> humanBodyPrefab;
  bool pose3DRequested = true;

  // Null when AR does not run here.
  const XRHumanBodySubsystemDescriptor* descriptor() const;
  std::vector<ARHumanBody*> trackables() const;

  void OnARUpdate(ARDevice& device) override;
  int arOrder() const override { return 50; }

 private:
  std::map<uint64_t, Ref<ARHumanBody>> bodies_;
  mutable XRHumanBodySubsystemDescriptor descriptor_;
};

}  // namespace engine
