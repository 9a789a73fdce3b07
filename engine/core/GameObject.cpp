/*
 * Creates, finds and switches scene objects, passing creation, activation changes and component
 * attachment to detail::Runtime, while the name search walks the active scene's roots itself.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Runtime.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return detail::Runtime::Get().NewGameObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) {
  for (GameObject* root : Scene::active().GetRootGameObjects()) {
    GameObject* found = nullptr;
    root->Walk(false, [&](const GameObject* g) {
      // Walk stops on false, so the first match in pre-order wins; it hands out const pointers,
      // hence the cast.
      if (g->name_ != name) return true;
      found = const_cast<GameObject*>(g);
      return false;
    });
    if (found) return found;
  }
  return nullptr;
}

void GameObject::SetActive(bool value) {
  // Unchanged or dying objects return before RefreshActive.
  if (activeSelf_ == value || dying_) return;
  activeSelf_ = value;
  detail::Runtime::Get().RefreshActive(this);
}

void GameObject::Attach(std::unique_ptr<Component> c, const std::function<void(Component&)>& init) {
  detail::Runtime::Get().Attach(this, std::move(c), init);
}

}  // namespace engine
