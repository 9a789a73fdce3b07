#pragma once

#include <string>

namespace quillora {
class ARCameraImageContainer;
}
namespace quillora {
class BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation;
}
namespace quillora {
class CharacterManager;
}
namespace quillora {
class ExternalMoationManager;
}
namespace quillora {
class HumanBodyTracker;
}
namespace quillora {
class HumanBodyTrackerLandmarks;
}
namespace quillora {
class JointPositioner;
}

namespace engine {
class ARHumanBodyManager;
class Button;
class Canvas;
class Dropdown;
class GameObject;
class Toggle;
}  // namespace engine

namespace quillora {

// What the motion panel needs from the rest of the AR scene.
struct MotionSceneRefs {
  CharacterManager* characterManager = nullptr;
  ARCameraImageContainer* arCameraImageContainer = nullptr;  // camera frames of the landmark tracker
  // Gets the AR platform's body manager where it has none.
  engine::GameObject* arSessionOrigin = nullptr;
  // The panels canvas (its "SafeArea" frame holds the button and the panel); a canvas of its own when null.
  engine::Canvas* panelsCanvas = nullptr;
  // The occlusion panel's interlock; the AR body toggle becomes its capture side.
  BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation* toggleLimitation = nullptr;
  // Scripted runs in a world with a person switch landmark capture on between these times (seconds).
  bool scripted = false;
  float scriptedLandmarksFrom = 1.0f;
  float scriptedLandmarksUntil = 8.0f;
  // The folder the shipped motion is put in (when missing there); empty: "Motions" in the data folder.
  std::string motionsFolder;
};

// The motion panel's part of the scene, for tests and the scene builder.
struct MotionScene {
  ExternalMoationManager* manager = nullptr;
  engine::Button* openButton = nullptr;
  engine::GameObject* panel = nullptr;  // inactive until its button opens it
  engine::Toggle* disableToggle = nullptr;
  engine::Toggle* landmarksToggle = nullptr;
  engine::Toggle* arBodyToggle = nullptr;
  engine::Button* captureButton = nullptr;
  engine::Button* showButton = nullptr;
  engine::Button* stopButton = nullptr;
  engine::Dropdown* motionSelecter = nullptr;
  HumanBodyTrackerLandmarks* landmarksTracker = nullptr;
  JointPositioner* jointPositioner = nullptr;
  HumanBodyTracker* humanBodyTracker = nullptr;
  engine::ARHumanBodyManager* arHumanBodyManager = nullptr;
  engine::GameObject* landmarkProxy = nullptr;    // posed by the joint markers' IK
  engine::GameObject* controlledProxy = nullptr;  // holds the captured pose
};

// The file name of the motion the app ships ("motions/" in the packaged assets).
inline constexpr const char* kShippedMotionFile = "IdleSway.bvh";

// Builds the external-motion panel (capture mode, capture/show/stop, the motion-file list) with its button, the
// landmark tracker with its joint markers, the AR body tracker, the proxy humanoids, and wires the occlusion
// interlock's capture side. Call inside the scene's load scope, after the panels and the character hub exist.
MotionScene BuildMotionScene(const MotionSceneRefs& refs);

}  // namespace quillora
