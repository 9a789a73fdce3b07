#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Container;
class GameObject;
class Transform;

namespace detail {
// What the loop has learnt about a component type: which per-frame hooks it leaves to the base class.
struct TypeHooks {
  bool noUpdate = false;
  bool noLateUpdate = false;
};
template <class T>
TypeHooks& HooksOf() {
  static TypeHooks hooks;
  return hooks;
}
using ComponentCloner = std::unique_ptr<Component> (*)(const Component&);
struct Runtime;
}  // namespace detail

// Something attached to a GameObject. Override the hooks you need; the loop calls Update and LateUpdate only on
// components whose type overrides them (an override must not call the base Update/LateUpdate).
// A type may declare `static constexpr int ExecutionOrder = N;` (default 0): lower runs first, ties in creation order.
// Components are copied (copy constructor) when their GameObject is instantiated; a type that cannot be copied is
// left out of clones with an error in the log unless it overrides Clone().
class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  // The GameObject's name.
  const std::string& name() const override;
  void setName(std::string name) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  int executionOrder() const { return order_; }
  // Creation order (ties of execution order run by it).
  uint64_t creationSequence() const { return seq_; }
  bool isAwake() const { return awake_; }
  bool isStarted() const { return started_; }

  // Forwarders to the GameObject's queries (defined in GameObject.h).
  template <class T>
  T* GetComponent() const;
  template <class T>
  bool TryGetComponent(T*& out) const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;
  template <class T, class... A>
  T* AddComponent(A&&... args) const;

  // Hooks (see the player loop for when each runs).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  // Dependency injection: called with the scene's container after the component is attached and before Awake.
  virtual void Inject(Container&) {}
  // Copy for Instantiate. The default copy-constructs the concrete type (captured by AddComponent).
  virtual std::unique_ptr<Component> Clone() const;

 protected:
  Component() = default;
  // A copy belongs to no GameObject until the engine attaches it.
  Component(const Component& o);

 private:
  friend struct detail::Runtime;
  friend class GameObject;
  friend class Behaviour;
  friend class Transform;
  friend class PlayerLoop;

  GameObject* gameObject_ = nullptr;
  detail::TypeHooks* hooks_ = nullptr;
  detail::ComponentCloner cloner_ = nullptr;
  uint64_t seq_ = 0;
  int order_ = 0;
  bool enabled_ = true;
  bool awake_ = false;
  bool started_ = false;
  bool live_ = false;  // enabled on an active object, after Awake
  bool dying_ = false;
};

}  // namespace engine

#include "engine/core/Transform.h"
