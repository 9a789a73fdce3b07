#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

namespace quillora {

// An early form of the expression proxy mesh: an empty mesh with one blend shape per expression clip.
class VRMBlendShapeAnimator2 : public engine::Behaviour {
 public:
  struct Hoge {
    engine::Vector3 vector1{0, 0, 0};
    engine::Vector3 vector2{0, 0, 0};
  };
  static constexpr int vertexCount = 0;

  float vector = 0;               // not read
  engine::AnimationClipPtr clip;  // not read

  void Start() override;
};

}  // namespace quillora
