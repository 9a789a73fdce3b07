#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"
#include "src/common/IScreenRotaionListener.h"

namespace engine {
class RectTransform;
}

namespace quillora {

// Carves a centred window of a fixed aspect ratio out of the parent rectangle, per orientation.
class FixedRaitoFitter : public engine::Behaviour, public IScreenRotaionListener {
 public:
  engine::Vector2 windowRaitoPortrait{9, 16};
  engine::Vector2 windowRaitoLandscape{16, 9};
  bool enableScale = false;

  // The size of a rectangle in its parent's units.
  static engine::Vector2 GetRectSize(engine::RectTransform* rect);

  void OnScreenRotated(engine::ScreenOrientation currentOrientation, engine::ScreenOrientation) override;
};

}  // namespace quillora
