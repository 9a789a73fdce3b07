/*
 * Names each bone by its slash-separated path below the root, walking from the bone up through its
 * parents and joining the names in reverse.
 */
#include "engine/vrm/VRMHumanoid.h"

#include <vector>

#include "engine/core/GameObject.h"

namespace engine::vrm {

std::map<HumanBodyBones, std::string> VRMHumanoid::BonePaths() const {
  std::map<HumanBodyBones, std::string> out;
  const Transform* root = transform();
  for (int i = 0; i < kHumanBoneCount; ++i) {
    Transform* t = bones[static_cast<size_t>(i)].get();
    // The root itself is left out, as its path would be empty.
    if (!t || !t->IsChildOf(root) || t == root) continue;
    std::vector<const Transform*> chain;
    for (const Transform* p = t; p && p != root; p = p->parent()) chain.push_back(p);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!path.empty()) path += '/';
      path += (*it)->gameObject()->name();
    }
    out[static_cast<HumanBodyBones>(i)] = path;
  }
  return out;
}

}  // namespace engine::vrm
