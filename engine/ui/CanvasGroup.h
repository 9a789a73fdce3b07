#pragma once

#include "engine/core/Behaviour.h"

namespace engine {

// Fades and locks a subtree: alpha multiplies every graphic below (through nested groups unless
// ignoreParentGroups); interactable false disables the controls below; blocksRaycasts false lets pointers pass.
class CanvasGroup : public Behaviour {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Product of the live groups from `go` up (stopping after one that ignores its parents).
  static float GroupAlpha(const class GameObject* go);
  static bool GroupsAllowInteraction(const GameObject* go);
  static bool GroupsBlockRaycasts(const GameObject* go);
};

}  // namespace engine
