#pragma once

#include "engine/core/Behaviour.h"
#include "src/common/IScreenRotaionListener.h"

namespace engine {
class GameObject;
}

namespace quillora {

// Fits its rectangle inside the safe area with equal margins on opposite sides (the larger inset of each pair).
class SafeAreaRectFitterSymmetry : public engine::Behaviour, public IScreenRotaionListener {
 public:
  void Fit();
  static void Fit(engine::GameObject* sceneObject);
  void OnScreenRotated(engine::ScreenOrientation, engine::ScreenOrientation) override { Fit(); }
};

}  // namespace quillora
