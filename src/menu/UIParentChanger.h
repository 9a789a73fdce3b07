/*
 * Pairs two parent transforms and declares the listener that moves its object to the one for the
 * current orientation.
 */
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "src/common/IScreenRotaionListener.h"
#include "src/common/OrientationValuePair.h"

namespace quillora {

class OrientationTransformPair : public OrientationValuePair<engine::Ref<engine::Transform>> {
 public:
  OrientationTransformPair() = default;
  // Wraps the raw pointers in Ref; the order is portrait, then landscape.
  OrientationTransformPair(engine::Transform* portrait, engine::Transform* landscape)
      : OrientationValuePair<engine::Ref<engine::Transform>>(engine::Ref<engine::Transform>(portrait),
                                                             engine::Ref<engine::Transform>(landscape)) {}
};

// Moves its object under a different parent per orientation, as the first child there.
class UIParentChanger : public engine::Behaviour, public IScreenRotaionListener {
 public:
  OrientationTransformPair orientationTransformPair;

  // The second orientation is ignored. Throws std::logic_error if the parent chosen for the
  // current orientation is not set.
  void OnScreenRotated(engine::ScreenOrientation currentOrientation, engine::ScreenOrientation) override;
};

}  // namespace quillora
