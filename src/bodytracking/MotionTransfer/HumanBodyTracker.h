#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ar/ARHumanBodyManager.h"
#include "engine/ar/ARTypes.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "src/bodytracking/MotionTransfer/BoneController.h"

namespace engine {
class GameObject;
}

namespace quillora {

// Keeps one skeleton, cloned from the template and parented to the body, per body the AR platform tracks.
class HumanBodyTracker : public engine::Behaviour {
 public:
  engine::GameObject* skeletonTemplate() const { return skeletonTemplate_.get(); }
  void setSkeletonTemplate(engine::GameObject* t) { skeletonTemplate_ = t; }
  engine::ARHumanBodyManager* humanBodyManager() const { return humanBodyManager_.get(); }
  void setHumanBodyManager(engine::ARHumanBodyManager* m) { humanBodyManager_ = m; }

  void OnHumanBodiesChanged(const engine::ARHumanBodiesChangedEventArgs& args);
  BoneController* GetFirstBoneController() const;
  // One entry per tracked body, in the order the bodies arrived.
  using SkeletonEntry = std::pair<engine::TrackableId, engine::Ref<BoneController>>;
  const std::vector<SkeletonEntry>& skeletons() const { return m_SkeletonTracker; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::GameObject> skeletonTemplate_;
  engine::Ref<engine::ARHumanBodyManager> humanBodyManager_;
  SkeletonEntry* Find(const engine::TrackableId& id);
  std::vector<SkeletonEntry> m_SkeletonTracker;
  engine::Ref<engine::ARHumanBodyManager> subscribed_;
  engine::EventToken token_ = 0;
};

}  // namespace quillora
