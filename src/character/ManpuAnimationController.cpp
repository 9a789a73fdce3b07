/*
 * Creates the effect instances once, then lets a reaction pick one by its template and drives it
 * from that reaction's timer. Initialize fills the list of template and instance pairs,
 * SetHartAnimation finds the template there and keeps its controller, and Apply forwards to that
 * controller alone. A selection can therefore succeed only after Initialize, and Apply does
 * nothing until one has.
 */
#include "src/character/ManpuAnimationController.h"

#include "engine/anim/Animator.h"
#include "engine/core/Debug.h"

namespace quillora {

void ManpuAnimationController::Initialize(ManpuResources* manpuResources) {
  // Guards against duplicate instances. A call that created none leaves the list empty, so a later
  // call tries again.
  if (!manpuDic_.empty()) return;
  if (!manpuResources) {
    engine::Debug::LogError("ManpuAnimationController: no effect templates");
    return;
  }
  engine::Animator* animator = GetComponent<engine::Animator>();
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  engine::Transform* head = animator ? animator->GetBoneTransform(engine::HumanBodyBones::Head) : nullptr;
  if (!head) {
    engine::Debug::LogWarning("ManpuAnimationController: the avatar has no head bone; effects sit on its root");
    head = transform();
  }
  for (const char* name : {heartName, kiraKiraName}) {
    engine::GameObject* templ = manpuResources->GetEffectTemplate(name);
    if (!templ) {
      engine::Debug::LogError(std::string("ManpuAnimationController: no effect template named ") + name);
      continue;
    }
    // Instantiating under the head keeps the template's local pose, so it sits at the template's offset.
    engine::GameObject* instance = engine::Object::Instantiate(templ, head, false);
    instance->SetActive(true);  // templates are kept inactive
    manpuDic_.emplace_back(templ, instance);
  }
}

engine::GameObject* ManpuAnimationController::GetInstance(const engine::GameObject* templ) const {
  if (!templ) return nullptr;
  // Matches by identity, not by name: passing an instance or another copy of the template finds
  // nothing.
  for (const auto& [t, inst] : manpuDic_)
    if (t.get() == templ) return inst.get();
  return nullptr;
}

void ManpuAnimationController::SetHartAnimation(engine::GameObject* targetPref, AnimationTimerPtr timer) {
  engine::GameObject* instance = GetInstance(targetPref);
  if (!instance) {
    engine::Debug::LogError(std::string("ManpuAnimationController: no effect instance for ") +
                            (targetPref ? targetPref->name() : std::string("(none)")));
    return;
  }
  auto* legacy = instance->GetComponent<LegacyAnimationController>();
  if (!legacy) {
    engine::Debug::LogError("ManpuAnimationController: effect " + instance->name() +
                            " has no LegacyAnimationController");
    return;
  }
  controller_ = legacy;
  // Runs on each selection, even of the same effect, so the effect follows the new timer and not
  // the previous one.
  legacy->Initialize(std::move(timer));
}

void ManpuAnimationController::Apply() {
  if (controller_) controller_->Apply();
}

}  // namespace quillora
