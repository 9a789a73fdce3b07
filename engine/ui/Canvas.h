#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"

namespace engine {

class Camera;
class RenderTexture;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of a UI tree. A root canvas (or a nested one with overrideSorting) is drawn after the cameras, by
// sortingOrder (ties in creation order); its own rectangle covers its target: the screen (overlay), the camera's
// target (screen-space camera) or a render texture set here. Canvas units are target pixels ÷ scaleFactor.
// A disabled nested canvas hides its subtree.
class Canvas : public Behaviour {
 public:
  Canvas();
  Canvas(const Canvas& o);
  ~Canvas() override;

  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  // Screen-space camera: the camera whose target the canvas covers (none: the screen).
  Ref<Camera> worldCamera;
  // Overlay drawn into this texture instead of the screen (captures, tests).
  std::shared_ptr<RenderTexture> targetTexture;
  int sortingOrder = 0;
  // A nested canvas drawn on its own, by its own sortingOrder.
  bool overrideSorting = false;
  float referencePixelsPerUnit = 100;

  // Set by a CanvasScaler on the same object (1 without one).
  float scaleFactor() const { return scaleFactor_; }
  void setScaleFactor(float s);

  bool isRootCanvas() const;
  // The topmost live canvas above or at this one.
  Canvas* rootCanvas() const;
  // Size of the target in pixels.
  Vector2 renderSize() const;
  // Draw order of this canvas among the drawn ones.
  uint64_t creationIndex() const { return creationIndex_; }

  void OnEnable() override;
  void OnDisable() override;

  // Canvases that are enabled right now (UI internals).
  static const std::vector<Canvas*>& enabledCanvases();
  // Sizes root canvases and runs pending layouts now.
  static void ForceUpdateCanvases();

 private:
  float scaleFactor_ = 1;
  uint64_t creationIndex_ = 0;
};

}  // namespace engine
