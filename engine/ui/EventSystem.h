#pragma once

#include <map>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/LayoutUtility.h"

namespace engine {

// Turns the frame's touches into pointer events on the topmost raycast-target graphic under them (its object
// or the nearest ancestor with a handler): down, up, click (released over the object that took the press),
// drags past pixelDragThreshold; and keeps the selected object. One per scene; it runs before other updates.
class EventSystem : public Behaviour {
 public:
  static constexpr int ExecutionOrder = -1000;
  static EventSystem* current();
  EventSystem() = default;
  EventSystem(const EventSystem& o) : Behaviour(o), pixelDragThreshold(o.pixelDragThreshold) {}
  ~EventSystem() override;

  int pixelDragThreshold = 10;
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Deselects the previous object (IDeselectHandler) and selects this one (ISelectHandler).
  void SetSelectedGameObject(GameObject* go);
  bool IsPointerOverGameObject(int pointerId = 0) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The first object from `go` up whose live components include an I (null when none).
  template <class I>
  static GameObject* GetEventHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
      if (HasHandler<I>(t->gameObject())) return t->gameObject();
    return nullptr;
  }
  // Calls `fn` on each live I of the object; false when it has none.
  template <class I, class F>
  static bool Execute(GameObject* go, F&& fn) {
    if (!go) return false;
    bool any = false;
    for (size_t i = 0; i < go->componentCount(); ++i) {
      Component* c = go->componentAt(i);
      if (auto* h = dynamic_cast<I*>(c); h && LayoutUtility::IsLive(c)) {
        fn(*h);
        any = true;
        // A handler may have disabled or destroyed the object.
        if (i >= go->componentCount()) break;
      }
    }
    return any;
  }
  // Execute on the first handler object from `go` up; returns it.
  template <class I, class F>
  static GameObject* ExecuteHierarchy(GameObject* go, F&& fn) {
    GameObject* h = GetEventHandler<I>(go);
    if (h) Execute<I>(h, fn);
    return h;
  }

 private:
  template <class I>
  static bool HasHandler(const GameObject* go) {
    for (size_t i = 0; i < go->componentCount(); ++i) {
      Component* c = go->componentAt(i);
      if (dynamic_cast<I*>(c) && LayoutUtility::IsLive(c)) return true;
    }
    return false;
  }
  void ProcessPress(PointerEventData& p);
  void ProcessMove(PointerEventData& p);
  void ProcessRelease(PointerEventData& p, bool canceled);
  GameObject* RaycastTop(Vector2 position) const;

  Ref<GameObject> selected_;
  std::map<int, std::unique_ptr<PointerEventData>> pointers_;
  bool selecting_ = false;
};

}  // namespace engine
