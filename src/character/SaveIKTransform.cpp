/*
 * Copies a local pose off one transform and writes it onto another, and notes which humanoid bone
 * the source hung from. GetValue restores only the pose; it does not attach the transform to that
 * bone.
 */
#include "src/character/SaveIKTransform.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace quillora {

engine::Transform* SaveIKTransform::GetValue(engine::Transform* t) const {
  if (!t) return t;
  t->setLocalPosition(position_);
  t->setLocalRotation(rotation_);
  t->setLocalScale(scale_);
  return t;
}

void SaveIKTransform::SetValue(const engine::Transform* t) {
  if (!t) return;
  position_ = t->localPosition();
  rotation_ = t->localRotation();
  scale_ = t->localScale();
  // Reset before the early returns below, so a reused object never keeps the bone of an earlier
  // save.
  parentBone_ = engine::HumanBodyBones::LastBone;
  const engine::Transform* parent = t->parent();
  if (!parent) return;
  const engine::Animator* animator = t->root()->gameObject()->GetComponent<engine::Animator>();
  if (!animator) return;
  for (int b = 0; b < engine::kHumanBoneCount; ++b) {
    const engine::Transform* bone = animator->GetBoneTransform(static_cast<engine::HumanBodyBones>(b));
    // A bone the avatar lacks reads as null and must never stand for the parent.
    if (bone && bone == parent) {
      parentBone_ = static_cast<engine::HumanBodyBones>(b);
      return;
    }
  }
}

}  // namespace quillora
