#pragma once

#include <memory>
#include <optional>

#include "engine/anim/HumanPose.h"
#include "engine/core/Behaviour.h"

namespace engine {

// Copies a humanoid pose onto the humanoid of its own object every frame after animation: from another
// transfer's humanoid (SourceType::HumanPoseTransfer) or from a fixed pose (SourceType::HumanPoseClip).
// With SourceType::None it leaves the pose alone; SetPose applies a pose once, at the call.
class HumanPoseTransfer : public Behaviour {
 public:
  enum class SourceType { None = 0, HumanPoseTransfer = 1, HumanPoseClip = 2 };

  SourceType sourceType = SourceType::None;
  Ref<HumanPoseTransfer> source;
  // The fixed pose of SourceType::HumanPoseClip.
  HumanPose pose;
  // When unset, the avatar of an Animator on the same object.
  std::shared_ptr<Avatar> avatar;

  bool GetPose(HumanPose& out);
  void SetPose(const HumanPose& p);

  void LateUpdate() override;
  void OnEnable() override;

 private:
  HumanPoseHandler* Handler();
  std::shared_ptr<Avatar> handlerAvatar_;
  std::optional<HumanPoseHandler> handler_;
  HumanPose scratch_;
};

}  // namespace engine
