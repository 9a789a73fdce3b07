/*
 * Combines the settings of the enabled groups on an object and its ancestors, walking upwards. A
 * null object or one without groups gives alpha 1 and true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"

namespace engine {

namespace {
template <class F>
void ForGroups(const GameObject* go, F&& fn) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
      if (!g->isActiveAndEnabled()) continue;
      if (!fn(*g)) return;
      // Tested after `fn`, so a group that ignores its parents still counts itself: 0.5 under 0.5
      // gives alpha 0.25, or 0.5 if the lower one ignores parents.
      if (g->ignoreParentGroups) return;
    }
  }
}
}  // namespace

float CanvasGroup::GroupAlpha(const GameObject* go) {
  float a = 1;
  ForGroups(go, [&](CanvasGroup& g) {
    a *= g.alpha;
    return true;
  });
  return a;
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject* go) {
  bool ok = true;
  ForGroups(go, [&](CanvasGroup& g) {
    if (!g.interactable) ok = false;
    return ok;
  });
  return ok;
}

bool CanvasGroup::GroupsBlockRaycasts(const GameObject* go) {
  bool ok = true;
  ForGroups(go, [&](CanvasGroup& g) {
    if (!g.blocksRaycasts) ok = false;
    return ok;
  });
  return ok;
}

}  // namespace engine
