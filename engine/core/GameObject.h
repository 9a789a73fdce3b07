#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

template <class T>
constexpr int ExecutionOrderOf() {
  if constexpr (requires {
                  { T::ExecutionOrder } -> std::convertible_to<int>;
                }) {
    return T::ExecutionOrder;
  } else {
    return 0;
  }
}

// A node of the scene: a name, an active flag, a Transform and components. Created with Create (owned by the
// scene) and freed by Destroy/DestroyImmediate.
class GameObject final : public Object {
 public:
  // New object in the active scene, under `parent` (null: a root), active.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  // First active object with that name, in hierarchy order; null when none.
  static GameObject* Find(std::string_view name);

  const std::string& name() const override { return name_; }
  void setName(std::string name) override { name_ = std::move(name); }
  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating runs Awake (first time) and OnEnable of the components that become live, hierarchy pre-order;
  // deactivating runs OnDisable of those that stop.
  void SetActive(bool value);
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  // Set on a root by DontDestroyOnLoad: a scene change leaves it and its children alive.
  bool keptAcrossSceneLoads() const { return keptAcrossLoads_; }

  // Attaches a new T. When the object is active: Inject (with the current container), Awake and, if enabled,
  // OnEnable run inside the call; Start runs at the next Start phase of the loop.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    return AddComponentWith<T>([](T&) {}, std::forward<A>(args)...);
  }
  // As AddComponent, with `init(component)` run after attaching and before Inject and Awake (scene-set fields).
  template <class T, class Init, class... A>
  T* AddComponentWith(Init&& init, A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    static_assert(!std::is_same_v<T, Transform>, "a GameObject has exactly one Transform");
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    Component* base = raw;
    base->order_ = ExecutionOrderOf<T>();
    base->hooks_ = &detail::HooksOf<T>();
    if constexpr (std::is_copy_constructible_v<T>) {
      base->cloner_ = [](const Component& c) -> std::unique_ptr<Component> {
        return std::make_unique<T>(static_cast<const T&>(c));
      };
    }
    std::function<void(Component&)> fn = [&init](Component& c) { init(static_cast<T&>(c)); };
    Attach(std::move(owned), fn);
    return raw;
  }

  size_t componentCount() const { return components_.size(); }
  // Index 0 is the Transform.
  Component* componentAt(size_t index) const { return index < components_.size() ? components_[index].get() : nullptr; }

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
      return transform_;
    } else {
      for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
      return nullptr;
    }
  }
  template <class T>
  bool TryGetComponent(T*& out) const {
    out = GetComponent<T>();
    return out != nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  // This object, then its descendants in pre-order; inactive objects are skipped unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    Walk(includeInactive, [&](const GameObject* g) { return (found = g->GetComponent<T>()) == nullptr; });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    Walk(includeInactive, [&](const GameObject* g) {
      g->AppendComponents(out);
      return true;
    });
    return out;
  }
  // This object, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (Transform* t = transform_; t; t = t->parent()) {
      GameObject* g = t->gameObject();
      if (!includeInactive && !g->activeInHierarchy()) continue;
      if (T* c = g->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Transform* t = transform_; t; t = t->parent()) {
      GameObject* g = t->gameObject();
      if (includeInactive || g->activeInHierarchy()) g->AppendComponents(out);
    }
    return out;
  }

  ~GameObject() override;

 private:
  friend struct detail::Runtime;
  friend class Transform;
  friend class Object;
  explicit GameObject(std::string name);
  bool keptAcrossLoads_ = false;

  void Attach(std::unique_ptr<Component> c, const std::function<void(Component&)>& init);

  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // Pre-order walk; `visit` returns false to stop.
  template <class F>
  bool Walk(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(this)) return false;
    for (Transform* child : transform_->children())
      if (!child->gameObject()->Walk(includeInactive, visit)) return false;
    return true;
  }

  std::string name_;
  std::string tag_ = "Untagged";
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  size_t sceneIndex_ = 0;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool dying_ = false;
};

// Component forwarders.
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
bool Component::TryGetComponent(T*& out) const {
  return gameObject_->TryGetComponent<T>(out);
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return gameObject_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInParent(bool includeInactive) const {
  return gameObject_->GetComponentsInParent<T>(includeInactive);
}
template <class T, class... A>
T* Component::AddComponent(A&&... args) const {
  return gameObject_->AddComponent<T>(std::forward<A>(args)...);
}

}  // namespace engine
