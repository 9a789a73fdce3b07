#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/platform/Screen.h"
#include "src/common/IScreenRotaionListener.h"

namespace quillora {

// Watches the screen orientation every frame and tells the listeners on its object and below when it changes.
class ScreenOrientationManager : public engine::Behaviour {
 public:
  // Scene-set: give every listener one call at start, with AutoRotation as the previous orientation.
  bool invokeAtStart = true;

  // Listeners gathered at start (own object first, then the children in order, inactive ones included).
  const std::vector<engine::Ref<IScreenRotaionListener>>& screenRotaionListeners() const {
    return screenRotaionListeners_;
  }
  engine::ScreenOrientation lastScreenOrientation() const { return lastScreenOrientation_; }

  // The platform's four auto-rotation permissions, in this order.
  static void LimitOrientation(bool portrait, bool landscapeLeft, bool landscapeRight, bool portraitUpsideDown);

  void Start() override;
  void Update() override;

 private:
  void CheckOrientation();

  std::vector<engine::Ref<IScreenRotaionListener>> screenRotaionListeners_;
  engine::ScreenOrientation lastScreenOrientation_ = engine::ScreenOrientation::Unknown;
};

}  // namespace quillora
