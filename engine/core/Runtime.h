#pragma once

// Internal to engine/core: the state behind the scene, the loop lists and the object lifecycle.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

struct ObjectAccess {
  static void Kill(Object* o) {
    if (o->life_->object) o->life_->object = nullptr;
  }
  static void SetPendingDestroy(Object* o, bool v) { o->pendingDestroy_ = v; }
};

namespace detail {

// Runs a component hook; an exception is logged and does not stop the loop.
template <class F>
void SafeCall(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogError("Exception: unknown");
  }
}

struct DispatchEntry {
  int order;
  uint64_t seq;
  Component* c;
};

// Components of one phase, sorted by (execution order, creation sequence). Changes during a run are safe:
// removals leave a hole, additions wait until the run ends.
class DispatchList {
 public:
  void Add(Component* c);
  void Remove(Component* c);
  void NullAt(size_t i) {
    items_[i].c = nullptr;
    holes_ = true;
  }
  template <class F>
  void Run(F&& f) {
    iterating_ = true;
    for (size_t i = 0; i < items_.size(); ++i) {
      Component* c = items_[i].c;
      if (c) f(c, i);
    }
    iterating_ = false;
    Settle();
  }
  size_t size() const;
  void Clear() {
    items_.clear();
    pending_.clear();
    holes_ = false;
  }

 private:
  void Settle();
  std::vector<DispatchEntry> items_;
  std::vector<DispatchEntry> pending_;
  bool iterating_ = false;
  bool holes_ = false;
};

struct DeferredDestroy {
  Ref<Object> target;
  float due;
};

struct Runtime {
  static Runtime& Get();

  Scene scene;
  std::vector<GameObject*> objects;  // owned
  DispatchList starts, updates, lates;
  uint64_t nextSeq = 1;
  std::vector<DeferredDestroy> destroys;
  std::vector<Ref<Component>> loadInject, loadAwaken;
  PlayerLoop::Phase phase = PlayerLoop::Phase::Idle;
  bool quitting = false;
  const Component* baseUpdateHit = nullptr;
  const Component* baseLateUpdateHit = nullptr;
  std::vector<std::pair<int, std::function<void()>>> resetListeners;
  int nextListener = 1;

  GameObject* NewGameObject(std::string name, Transform* parent);
  void Attach(GameObject* g, std::unique_ptr<Component> c, const std::function<void(Component&)>& init);

  // Lifecycle steps.
  void Awaken(Component* c);
  void GoLive(Component* c);
  void GoDead(Component* c);
  void RegisterFrame(Component* c);
  void SetEnabled(Component* c, bool value);
  void RefreshActive(GameObject* g);
  void DestroyGameObject(GameObject* g);
  void DestroyComponent(Component* c);
  void ProcessDestroys();
  void ClearScene();

  static bool IsTransform(const Component* c) { return c->gameObject_ && c->gameObject_->transform_ == c; }
  static void Collect(GameObject* g, std::vector<GameObject*>& out);
};

}  // namespace detail
}  // namespace engine
