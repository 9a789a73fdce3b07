#pragma once

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"

namespace ZanthMerlis {

// Get-or-add helpers for components. A component that was destroyed counts as absent. At most one component
// is added per call; an initialiser runs only on a newly added one, right after AddComponent (so after its
// Awake) and before returning. Nothing is caught.
class EngineObjectExtensions {
 public:
  template <class T>
  static T* GetOrAddComponent(engine::GameObject* obj) {
    T* component = nullptr;
    GetOrAddComponent<T>(obj, component);
    return component;
  }

  template <class T>
  static T* GetOrAddComponent(engine::GameObject* obj, const std::function<void(T*)>& initialize) {
    T* component = nullptr;
    if (GetOrAddComponent<T>(obj, component) && initialize) initialize(component);
    return component;
  }

  // `component` = the existing or the new T; true only when it was added.
  template <class T>
  static bool GetOrAddComponent(engine::GameObject* obj, T*& component) {
    component = obj->GetComponent<T>();
    if (component) return false;
    component = obj->AddComponent<T>();
    return true;
  }

  // True only when it added a T.
  template <class T>
  static bool AddComponentIfNotExist(engine::GameObject* obj) {
    T* component = nullptr;
    return GetOrAddComponent<T>(obj, component);
  }

  template <class T>
  static bool AddComponentIfNotExist(engine::GameObject* obj, const std::function<void(T*)>& initialize) {
    T* component = nullptr;
    if (!GetOrAddComponent<T>(obj, component)) return false;
    if (initialize) initialize(component);
    return true;
  }

  // Yaws the transform about world up so it faces the point horizontally; pitch and roll are dropped.
  // A point straight above or below leaves the rotation as it is.
  static void LookAtOnlyHorizontal(engine::Transform* transform, const engine::Vector3& viewPoint);
};

}  // namespace ZanthMerlis
