/*
 * Keeps one set of Euler angles for portrait and one for landscape; on a rotation the base class
 * selects one and SetObjectPrams writes it to the object's transform.
 */
#pragma once

#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "src/menu/UIObjectChanger.h"

namespace quillora {

class OrientationObjectRotationPair : public OrientationValuePair<engine::Vector3> {
 public:
  using OrientationValuePair<engine::Vector3>::OrientationValuePair;
};

// World rotation (Euler angles in degrees) per orientation.
class UIRotationChanger : public UIObjectChanger<engine::Transform, engine::Vector3> {
 public:
  OrientationObjectRotationPair orientationObjectRotationPair;

  // Each angle in [0, 360).
  static engine::Vector3 GetLayoutElementParams(engine::Transform* transform);
  // The angles are not normalized on the way in, so a stored -90 can read back as 270.
  static void SetLayoutElementParams(engine::Transform* transform, const engine::Vector3& eulerAngles);

  engine::Vector3 GetObjectPrams(engine::Transform* t) override { return GetLayoutElementParams(t); }
  void SetObjectPrams(engine::Transform* t, const engine::Vector3& v) override { SetLayoutElementParams(t, v); }
  // Returned by reference, so the base class's setters write into the stored pair.
  OrientationValuePair<engine::Vector3>& orientationObjectParamsPair() override {
    return orientationObjectRotationPair;
  }
};

}  // namespace quillora
