#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ik/IKSolver.h"

namespace quillora {

class ActionOrderManager;

// The hub's dealings with the gaze, breathing and arm-gesture components of a model, in one place.
struct CharacterBehaviours {
  // Get-or-add the gaze controller (and its constrained look-at), initialised only when new.
  static void AddGaze(engine::GameObject* model, engine::Transform* target, engine::Animator* animator);
  // Points an existing gaze controller at a new target.
  static void SetGazeTarget(engine::GameObject* model, engine::Transform* target, engine::Animator* animator);
  // Get-or-add breathing that runs only from the action order.
  static void AddBreath(engine::GameObject* model);
  // Get-or-add the arm-gesture player, initialised only when new.
  static void AddGesture(engine::GameObject* model);
  // UpdateIKTarget, OnSolveLookAt, EyeLookAt and Breath.
  static void RegisterSteps(ActionOrderManager& order, engine::GameObject* model);
  // The solver of the model's constrained look-at, or null.
  static engine::IKSolver* LookAtSolver(engine::GameObject* model);
  static void SetLookAtEnabled(engine::GameObject* model, bool enabled);
};

}  // namespace quillora
