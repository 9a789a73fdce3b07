/*
 * Keeps a cloned skeleton per tracked body in step with the body manager's change events. Enabling
 * subscribes to the manager; each event then works through its added, updated and removed lists in
 * that order, finding entries by trackable id in one vector. Disabling unsubscribes and destroys
 * the clones, so the next enabling starts with an empty list.
 */
#include "src/bodytracking/MotionTransfer/HumanBodyTracker.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace quillora {

using namespace engine;

// The result points into the vector, so it holds only until the next insertion or erasure.
HumanBodyTracker::SkeletonEntry* HumanBodyTracker::Find(const TrackableId& id) {
  for (auto& e : m_SkeletonTracker)
    if (e.first == id) return &e;
  return nullptr;
}

void HumanBodyTracker::OnEnable() {
  ARHumanBodyManager* m = humanBodyManager_.get();
  if (!m) return;
  token_ = m->humanBodiesChanged.Add(this, &HumanBodyTracker::OnHumanBodiesChanged);
  // Remembered apart from humanBodyManager_, which its setter may change meanwhile: the token has
  // to go back to the manager that issued it.
  subscribed_ = m;
}

void HumanBodyTracker::OnDisable() {
  if (ARHumanBodyManager* m = subscribed_.get()) m->humanBodiesChanged.Remove(token_);
  subscribed_ = nullptr;
  token_ = 0;
  for (auto& [id, controller] : m_SkeletonTracker)
    if (BoneController* c = controller.get()) Object::Destroy(c->gameObject());
  m_SkeletonTracker.clear();
}

void HumanBodyTracker::OnHumanBodiesChanged(const ARHumanBodiesChangedEventArgs& args) {
  for (ARHumanBody* body : args.added) {
    if (!body) continue;
    SkeletonEntry* entry = Find(body->trackableId());
    // An entry whose skeleton was destroyed behind our back is made again.
    if (entry && !entry->second) {
      // Subtracting data() gives the index to erase. The pointer is stale afterwards, and clearing
      // it leads into the creation branch below.
      m_SkeletonTracker.erase(m_SkeletonTracker.begin() + (entry - m_SkeletonTracker.data()));
      entry = nullptr;
    }
    if (!entry) {
      GameObject* tmpl = skeletonTemplate_.get();
      GameObject* skeleton = tmpl ? Object::Instantiate(tmpl, body->transform()) : nullptr;
      BoneController* controller = skeleton ? skeleton->GetComponent<BoneController>() : nullptr;
      if (!controller) {
        Debug::LogError("HumanBodyTracker: the skeleton template carries no BoneController");
        if (skeleton) Object::Destroy(skeleton);
        continue;
      }
      m_SkeletonTracker.emplace_back(body->trackableId(), controller);
      entry = &m_SkeletonTracker.back();
    }
    // A body reported as added again while its skeleton lives also arrives here and is initialised
    // anew, not cloned twice.
    BoneController* c = entry->second.get();
    c->InitializeSkeletonJoints();
    c->UpdateBodyPose(*body);
  }
  for (ARHumanBody* body : args.updated) {
    if (!body) continue;
    if (SkeletonEntry* entry = Find(body->trackableId()))
      if (BoneController* c = entry->second.get()) c->UpdateBodyPose(*body);
  }
  for (ARHumanBody* body : args.removed) {
    if (!body) continue;
    Debug::Log(fmt::format("Removing a skeleton [{0}].", body->trackableId().ToString()));
    if (SkeletonEntry* entry = Find(body->trackableId())) {
      if (BoneController* c = entry->second.get()) Object::Destroy(c->gameObject());
      m_SkeletonTracker.erase(m_SkeletonTracker.begin() + (entry - m_SkeletonTracker.data()));
    }
  }
}

// The longest-listed body's controller; null also when that skeleton has been destroyed while its
// entry remains.
BoneController* HumanBodyTracker::GetFirstBoneController() const {
  if (m_SkeletonTracker.empty()) return nullptr;
  return m_SkeletonTracker.front().second.get();
}

}  // namespace quillora
