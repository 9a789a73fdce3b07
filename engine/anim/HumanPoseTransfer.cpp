#include "engine/anim/HumanPoseTransfer.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace engine {

HumanPoseHandler* HumanPoseTransfer::Handler() {
  std::shared_ptr<Avatar> a = avatar;
  if (!a)
    if (Animator* anim = GetComponent<Animator>()) a = anim->avatar();
  if (!a || !a->isHuman()) return nullptr;
  if (!handler_ || handlerAvatar_ != a) {
    handler_.emplace(a, transform());
    handlerAvatar_ = a;
  }
  return handler_->isValid() ? &*handler_ : nullptr;
}

void HumanPoseTransfer::OnEnable() { handler_.reset(); }

bool HumanPoseTransfer::GetPose(HumanPose& out) {
  HumanPoseHandler* h = Handler();
  if (!h) return false;
  h->GetHumanPose(out);
  return true;
}

void HumanPoseTransfer::SetPose(const HumanPose& p) {
  if (HumanPoseHandler* h = Handler()) h->SetHumanPose(p);
}

void HumanPoseTransfer::LateUpdate() {
  switch (sourceType) {
    case SourceType::HumanPoseTransfer: {
      HumanPoseTransfer* src = source.get();
      if (!src || src == this) return;
      if (src->GetPose(scratch_)) SetPose(scratch_);
      break;
    }
    case SourceType::HumanPoseClip:
      SetPose(pose);
      break;
    case SourceType::None:
      break;
  }
}

}  // namespace engine
