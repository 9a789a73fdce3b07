#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class ARSession;
class RectTransform;
class Text;
}  // namespace engine

namespace quillora {

// A frame-rate overlay for development: the rate over each half second, the longest frame in it, the target
// rate and the AR session's frame-rate values, in a box at the top left sized from the screen's larger side.
class UniFPSCounter : public engine::Behaviour {
 public:
  static constexpr float kUpdateInterval = 0.5f;
  static constexpr const char* kFormat =
      " {0}fps, MaxInterval {1:.3f}s, target {2}fps, \n match FR {3}, FR {4}, Time: {5:.3f}";

  engine::Ref<engine::ARSession> arSession;

  float fps() const { return fps_; }
  float maxInterval() const { return maxInterval_; }
  int overlaySide() const { return side_; }
  // The overlay's text as drawn now.
  std::string OverlayText() const;

  void Awake() override;
  void Update() override;

 private:
  void Resize();

  engine::Ref<engine::RectTransform> box_;
  engine::Ref<engine::Text> label_;
  int frames_ = 0;
  float elapsed_ = 0;
  float maxInterval_ = 0;
  float fps_ = 0;
  int side_ = -1;
};

}  // namespace quillora
