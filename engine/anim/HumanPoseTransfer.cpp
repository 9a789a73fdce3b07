#include "engine/anim/HumanPoseTransfer.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {

// Below this a skeleton has no usable size to scale by.
constexpr float kMinHipsHeight = 1e-4f;

// The rest hips with their height replaced by the standing height, so both skeletons are measured from a floor.
Vector3 StandingRestHips(const Avatar& a, float height) {
  Vector3 p = a.rest(HumanBodyBones::Hips).rootPosition;
  p.y = height;
  return p;
}

}  // namespace

float HumanPoseTransfer::RestHipsHeight(const Avatar& avatar) {
  using B = HumanBodyBones;
  if (!avatar.HasBone(B::Hips)) return 0.0f;
  // Starting at 0 means feet above the root do not raise the floor. Hips at 1.0 with feet at 0.1
  // give 1.0; hips at 0 with toes at -0.9 give 0.9.
  float floor = 0.0f;
  for (B b : {B::LeftFoot, B::RightFoot, B::LeftToes, B::RightToes})
    if (avatar.HasBone(b)) floor = std::min(floor, avatar.rest(b).rootPosition.y);
  return avatar.rest(B::Hips).rootPosition.y - floor;
}

std::optional<Vector3> HumanPoseTransfer::RetargetBodyPosition(const Avatar& from, const Avatar& to,
                                                               const Vector3& bodyPosition) {
  const float hFrom = RestHipsHeight(from), hTo = RestHipsHeight(to);
  // Written so NaN heights fail too.
  if (!(std::isfinite(hFrom) && std::isfinite(hTo) && hFrom > kMinHipsHeight && hTo > kMinHipsHeight))
    return std::nullopt;
  // With heights 1.0 and 0.5 and rest hips centred on the root, a body at (0, 1.2, 2) is offset by
  // (0, 0.2, 2), which halves to (0, 0.1, 1) and lands at (0, 0.6, 1).
  const Vector3 offset = bodyPosition - StandingRestHips(from, hFrom);
  return StandingRestHips(to, hTo) + offset * (hTo / hFrom);
}

HumanPoseHandler* HumanPoseTransfer::Handler() {
  std::shared_ptr<Avatar> a = avatar;
  if (!a)
    if (Animator* anim = GetComponent<Animator>()) a = anim->avatar();
  if (!a || !a->isHuman()) return nullptr;
  // The handler finds its bones only when constructed, so a new avatar needs a new handler. The
  // returned pointer refers into handler_ and dies with the next rebuild or OnEnable.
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
      HumanPoseHandler* from = src->Handler();
      HumanPoseHandler* h = Handler();
      if (!from || !h) return;
      // Through the reference skeleton, not the muscles: each side's rest pose (a motion file's T-pose, a model's
      // A-pose) is taken out, so the bones point the way the source's do.
      Quaternion local[kHumanBoneCount];
      Vector3 hips;
      from->GetReferencePose(local, hips);
      // Both handlers are valid here, so both avatars are set.
      if (auto p = RetargetBodyPosition(*src->handlerAvatar_, *handlerAvatar_, hips)) {
        hips = *p;
      } else if (!warnedUnscaled_) {
        warnedUnscaled_ = true;
        Debug::LogWarning("HumanPoseTransfer: '" + src->handlerAvatar_->name() + "' or '" + handlerAvatar_->name() +
                          "' has no hips height; the hips position is copied unscaled");
      }
      h->SetReferencePose(local, hips);
      break;
    }
    case SourceType::HumanPoseClip: SetPose(pose); break;
    case SourceType::None: break;
  }
}

}  // namespace engine
