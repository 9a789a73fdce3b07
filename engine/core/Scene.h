#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class Container;

// The set of GameObjects the loop runs. There is one active scene; PlayerLoop::Reset replaces it with an empty one.
class Scene {
 public:
  static Scene& active();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // Root objects in sibling order.
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const { return static_cast<int>(roots_.size()); }
  size_t objectCount() const;

  // Components of type (or interface) T on objects active in the hierarchy, or on all objects; hierarchy pre-order.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Transform* r : roots_)
      if (T* c = r->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Transform* r : roots_) {
      auto part = r->gameObject()->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  // Scene loading: between BeginLoad and EndLoad, new components are attached without Inject/Awake/OnEnable.
  // EndLoad then injects every one of them (with `container`, or the current one), and afterwards runs Awake and
  // OnEnable in creation order, so every creation hook sees the whole scene. Loads nest; the outermost EndLoad acts.
  void BeginLoad();
  void EndLoad(Container* container = nullptr);
  bool isLoading() const { return loadDepth_ > 0; }

  // Destroys every object at once (OnDisable, OnDestroy).
  void Clear();
  // What a scene change does before the next scene is built: destroys, at once, every root object that was not
  // kept with Object::DontDestroyOnLoad, with its children.
  void UnloadForSceneChange();

 private:
  friend struct detail::Runtime;
  friend class Transform;
  friend class GameObject;
  Scene() = default;

  std::string name_ = "Scene";
  std::vector<Transform*> roots_;
  int loadDepth_ = 0;
};

// RAII form of BeginLoad/EndLoad.
class SceneLoadScope {
 public:
  explicit SceneLoadScope(Container* container = nullptr, Scene& scene = Scene::active())
      : scene_(scene), container_(container) {
    scene_.BeginLoad();
  }
  ~SceneLoadScope() { scene_.EndLoad(container_); }
  SceneLoadScope(const SceneLoadScope&) = delete;
  SceneLoadScope& operator=(const SceneLoadScope&) = delete;

 private:
  Scene& scene_;
  Container* container_;
};

// Free forms of the object functions, as scripts call them.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return Scene::active().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return Scene::active().FindObjectsOfType<T>(includeInactive);
}
inline void Destroy(Object* obj, float delaySeconds = 0) { Object::Destroy(obj, delaySeconds); }
inline void DestroyImmediate(Object* obj) { Object::DestroyImmediate(obj); }
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                               bool worldPositionStays = false) {
  return Object::Instantiate(original, parent, worldPositionStays);
}
// Clones the GameObject of `original` and returns the clone's matching component.
template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent = nullptr,
                                                        bool worldPositionStays = false);
// Clone placed at a world pose (under parent, if given).
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

namespace detail {
// Index of `c` among the components of its GameObject.
size_t ComponentIndex(const Component* c);
}  // namespace detail

template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent, bool worldPositionStays) {
  if (!original) return nullptr;
  size_t index = detail::ComponentIndex(original);
  GameObject* clone = Object::Instantiate(original->gameObject(), parent, worldPositionStays);
  return clone ? dynamic_cast<T*>(clone->componentAt(index)) : nullptr;
}

}  // namespace engine
