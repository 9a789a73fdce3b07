#pragma once

namespace quillora {
class BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation;
}
namespace quillora {
class FirstRunningWindowManager;
}
namespace quillora {
class OcclutionSettingsUIManager;
}
namespace quillora {
class WalkThroughManager;
}
namespace quillora {
class DebugMessageManager;
class QRCodeTrackerDebugger;
}  // namespace quillora

namespace engine {
class Canvas;
class GameObject;
class Toggle;
}  // namespace engine

namespace quillora {

// What the menu's panels need from the rest of the scene.
struct PanelsSceneRefs {
  // The AR session's object (ARSession, ARPlaneManager); the occlusion managers and the platform's occlusion
  // and mesh managers are added to it where missing. Null: no occlusion panel.
  engine::GameObject* arSessionOrigin = nullptr;
  // The body-tracking capture toggle of the motion panel; a hidden stand-in when null.
  engine::Toggle* captureModeToggle = nullptr;
  // A window the walk-through hides while it is open (e.g. the main menu's panel); optional.
  engine::GameObject* popupWindow = nullptr;
  // Show the walk-through on the first run. Scripted runs with a fresh profile may want it off.
  bool firstRunWalkThrough = true;
};

struct PanelsScene {
  engine::Canvas* canvas = nullptr;
  engine::GameObject* occlusionPanel = nullptr;  // inactive until its button opens it
  OcclutionSettingsUIManager* occlusionSettings = nullptr;
  BodyTrackingAndMeshDepthHumanOcclusionToggleLimitation* toggleLimitation = nullptr;
  WalkThroughManager* walkThrough = nullptr;
  FirstRunningWindowManager* firstRun = nullptr;
  DebugMessageManager* debugLine = nullptr;
  QRCodeTrackerDebugger* qrCodeOverlay = nullptr;  // under the debug line
};

// Builds the panels canvas: its own orientation watcher, a safe-area frame, the occlusion settings panel with
// its button and interlock, the first-run walk-through and the (hidden) debug line. Call inside the scene's
// load scope, after the AR objects exist.
PanelsScene BuildMenuPanels(const PanelsSceneRefs& refs);

}  // namespace quillora
