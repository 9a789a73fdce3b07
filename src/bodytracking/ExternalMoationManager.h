/*
 * Declares a scene component that keeps two kinds of motion source side by side: a parsed BVH
 * file, and live capture by one of two trackers. Scene objects are held through engine::Ref, while
 * the import context is owned by the component itself. The capture mode is a single CaptureMethod
 * value passed to OnCaptureModeChanged, and the availability checks report whether a tracker can
 * be used. The last body joints are kept apart from the body's position and rotation.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ar/ARHumanBodyManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/tasks/Task.h"
#include "src/bodytracking/ICaptureModeToggleLimitation.h"
#include "src/bodytracking/MotionTransfer/BoneController.h"
#include "src/bodytracking/MotionTransfer/BvhImportContext.h"
#include "src/bodytracking/MotionTransfer/HumanBodyTracker.h"
#include "src/bodytracking/PoseTracking/HumanBodyTrackerLandmarks.h"
#include "src/bodytracking/PoseTracking/JointPositioner.h"

namespace engine {
// Only the names are needed here, for Ref fields and a returned pointer; a source file that calls
// into these types includes their headers itself.
class Button;
class Dropdown;
class GameObject;
class HumanPoseTransfer;
class SkinnedMeshRenderer;
class Toggle;
class Transform;
}  // namespace engine

namespace quillora {

class CharacterManager;

// The panel through which the character takes motion from outside: BVH motion files from the data folder, and a
// pose captured from the user's body (camera landmarks or the AR platform's body tracking) onto a controlled proxy
// humanoid that the character can be shown following.
class ExternalMoationManager : public engine::Behaviour {
 public:
  // One value at a time: landmarks and AR body are alternatives, not flags to combine.
  enum class CaptureMethod { Disable = 0, Landmarks = 1, ARBody = 2 };
  // Unknown is kept apart from NotAvailable, so a caller that only tests for Available treats an
  // undecided state as a refusal.
  enum class Availability { Unknown = 0, Available = 1, NotAvailable = 2 };

  // Declaring the copy constructor, even as deleted, suppresses the implicit default constructor,
  // so it is spelled out.
  ExternalMoationManager() = default;
  ExternalMoationManager(const ExternalMoationManager&) = delete;

  // Scene.
  engine::Ref<engine::Dropdown> motionSelecter;
  std::vector<std::string> bvhFilePaths;
  // Sole owner of the context. BvhImportContext::Destroy removes the loaded scene objects and
  // drops the motion, after which Load returns null until Parse has run again.
  std::unique_ptr<BvhImportContext> bvhContext;
  engine::Ref<CharacterManager> characterManager;
  // A compile-time constant shared by the whole class, so unlike the fields around it, it cannot
  // be set per instance.
  static constexpr bool showAvater = false;
  engine::Ref<engine::ARHumanBodyManager> arHumanBodyManager;
  engine::Ref<ICaptureModeToggleLimitation> toggleLimitation;
  engine::Ref<engine::Toggle> captureDisableToggle;
  engine::Ref<engine::Toggle> captureMethodToggleLandmarks;
  engine::Ref<engine::Toggle> captureMethodToggleARBody;
  engine::Ref<engine::Button> captureButton, showPoseButton, stopPoseButton;
  engine::Ref<HumanBodyTracker> humanBodyTracker;
  engine::Ref<HumanBodyTrackerLandmarks> landmarksBodyTracker;
  engine::Ref<JointPositioner> jointPositioner;
  // An empty optional differs from a stored list with no joints in it; check that it holds a value
  // before reading.
  std::optional<std::vector<engine::XRHumanBodyJoint>> xrHumanBodyJoints;
  engine::Vector3 xrHumanBodyPosition;
  engine::Quaternion xrHumanBodyRotation = engine::Quaternion::identity;
  engine::Ref<engine::GameObject> controlledRobot;
  engine::Ref<BoneController> controlledRobotBoneController;
  engine::Ref<engine::HumanPoseTransfer> controlledRobotPoseTransfer;
  engine::Ref<engine::SkinnedMeshRenderer> controlledRobotMeshRenderer;
  engine::Ref<engine::SkinnedMeshRenderer> controlledRobotLandmarksMeshRenderer;
  engine::Ref<engine::Transform> controlledRobotLandmarksTrans;
  // Folder searched for motion files; empty: the persistent data folder.
  std::string motionSearchDirectory;

  void OnSelected(int index);
  void CapturePose();
  void ShowPose();
  void StopPose();
  void OnCaptureModeChanged(CaptureMethod captureMethod);

  // A plain yes or no, unlike the two checks below, which can also answer Unknown.
  bool IsARBodyTrackingAvailable() const;
  Availability IsLandmarksBodyTrackingAvailable() const;
  Availability IsBodyTrackingAvailable() const;
  void InitARBodyTracking();
  engine::HumanPoseTransfer* LoadBVHMotion(const std::string& path, bool showSourceAvatar);
  void FixControlledRobotBoneControllerTransform();
  void CapturePoseLandmarks();

  void Awake() override;
  void OnEnable() override;

 private:
  void SetUp();
  engine::Task<void> WatchLandmarksAvailability();
  bool setUp_ = false;
};

}  // namespace quillora
