#pragma once

#include <array>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/anim/HumanPose.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace quillora {

// Holds each hand of a humanoid in a preset shape, moving the 20 finger muscles of each hand toward the shape
// by at most _FingerSpeed per frame, after animation.
class HumanoidHandPose : public engine::Behaviour {
 public:
  enum class HandPose : int { Neutral = 0, FingerPoint, Fist, HandGun, HandOpen, ThumbUp, Victory, Chop };
  static constexpr int kMuscles = 20;
  static constexpr int kShapes = 8;
  using Weights = std::array<float, kMuscles>;

  static const std::array<const char*, kMuscles> sLeftBoneName;
  static const std::array<const char*, kMuscles> sRightBoneName;
  static const std::array<Weights, kShapes> sHandWeight;

  HumanoidHandPose() = default;
  HumanoidHandPose(const HumanoidHandPose& o);

  engine::Ref<engine::Animator> _HumanoidAnim;
  HandPose _RightShape = HandPose::Neutral;
  HandPose _LeftShape = HandPose::Neutral;
  float _FingerSpeed = 0.4f;
  Weights nowLeftWeight{};
  Weights nowRightWeight{};
  std::array<int, kMuscles> sLeftBoneIndex{};
  std::array<int, kMuscles> sRightBoneIndex{};

  // Finds the animator and the muscle indices; false (component disabled, warning logged) when it cannot work.
  bool SetupBoneList();
  Weights UpdateHandShape(const Weights& now, const std::array<Weights, kShapes>& table, HandPose shape) const;
  void RotFinger(const Weights& leftHandShape, const Weights& rightHandShape);
  bool isReady() const { return handler_ != nullptr; }

  void Start() override;
  void LateUpdate() override;

 private:
  void Disable(const char* why);
  std::unique_ptr<engine::HumanPoseHandler> handler_;
  engine::HumanPose pose_;
};

}  // namespace quillora
