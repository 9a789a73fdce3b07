#pragma once

#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/character/IAnimationTimer.h"
#include "src/character/LegacyAnimationController.h"
#include "src/character/ManpuResources.h"

namespace quillora {

// Makes one instance of each manga-symbol effect on the avatar's head and plays the one a reaction selects.
class ManpuAnimationController : public engine::Behaviour {
 public:
  static constexpr const char* heartName = "ManpuHeart";
  static constexpr const char* kiraKiraName = "ManpuKiraKira";

  // Builds the instances once; a missing template is skipped with an error.
  void Initialize(ManpuResources* manpuResources);
  // Selects the instance made from `targetPref` and binds it to the timer; an unknown template is skipped with
  // an error and leaves the selection as it was.
  void SetHartAnimation(engine::GameObject* targetPref, AnimationTimerPtr timer);
  void Apply();

  // (template, instance) in creation order.
  const std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>>>& manpuDic() const {
    return manpuDic_;
  }
  engine::GameObject* GetInstance(const engine::GameObject* templ) const;
  LegacyAnimationController* controller() const { return controller_.get(); }

 private:
  std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<engine::GameObject>>> manpuDic_;
  engine::Ref<LegacyAnimationController> controller_;
};

}  // namespace quillora
