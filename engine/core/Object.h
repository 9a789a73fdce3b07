#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

class Object;
class GameObject;
class Transform;
class Component;

namespace detail {
// Shared between an object and every Ref to it; `object` turns null when the object is destroyed.
struct ObjectLife {
  Object* object;
  std::atomic<uint32_t> refs;
};
void RetainLife(ObjectLife* life);
void ReleaseLife(ObjectLife* life);
}  // namespace detail

// Base of every scene object (GameObject, components). Scene objects are created and owned by the engine
// (GameObject::Create, AddComponent, Instantiate) and freed by Destroy/DestroyImmediate; hold them across
// frames as Ref<T>, never as raw pointers.
class Object {
 public:
  virtual ~Object();
  Object& operator=(const Object&) = delete;

  virtual const std::string& name() const = 0;
  virtual void setName(std::string name) = 0;
  // Unique per object for the whole run; never reused.
  int64_t GetInstanceID() const { return id_; }
  // True from a deferred Destroy until the end of the frame that performs it.
  bool isPendingDestroy() const { return pendingDestroy_; }

  // Deferred: the object goes at the end of the frame (after `delaySeconds` of scaled time, if given).
  // A destroyed GameObject takes its children and components with it. Null is ignored.
  static void Destroy(Object* obj, float delaySeconds = 0);
  static void DestroyImmediate(Object* obj);
  // Keeps the root of the target's object (a game object, or a component's) through scene changes
  // (Scene::UnloadForSceneChange).
  static void DontDestroyOnLoad(Object* target);
  // Clones the hierarchy of `original` with its components; Awake (and OnEnable when active) of the clones runs
  // inside the call. Refs inside the clone that point into the original's hierarchy are remapped to the clones.
  static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                                 bool worldPositionStays = false);

  detail::ObjectLife* life() const { return life_; }

 protected:
  Object();
  // A copy is a new object: fresh identity, nothing shared with the source.
  Object(const Object&);

 private:
  friend struct ObjectAccess;
  detail::ObjectLife* life_;
  int64_t id_;
  bool pendingDestroy_ = false;
};

}  // namespace engine
