/*
 * Gives access to the Runtime's single scene and handles its bulk loading and unloading. While
 * loads are open, Runtime queues new components; the outermost EndLoad injects them all before it
 * awakens any.
 */
#include "engine/core/Scene.h"

#include "engine/core/Container.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"

namespace engine {

Scene& Scene::active() { return detail::Runtime::Get().scene; }

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size());
  for (Transform* t : roots_) out.push_back(t->gameObject());
  return out;
}

size_t Scene::objectCount() const { return detail::Runtime::Get().objects.size(); }

void Scene::BeginLoad() { ++loadDepth_; }

void Scene::EndLoad(Container* container) {
  // An unmatched EndLoad does nothing. With two loads open, the first call lowers the depth to 1
  // and returns; the second reaches 0 and continues.
  if (loadDepth_ == 0 || --loadDepth_ > 0) return;
  auto& rt = detail::Runtime::Get();
  // The queues are moved out so that a load begun inside Inject or Awake fills fresh ones.
  auto inject = std::move(rt.loadInject);
  auto awaken = std::move(rt.loadAwaken);
  rt.loadInject.clear();
  rt.loadAwaken.clear();
  Container* k = container ? container : Container::current();
  if (k) {
    for (auto& c : inject)
      if (c) detail::SafeCall([&] { c->Inject(*k); });
  }
  for (auto& c : awaken) {
    // Checked per component because an earlier Awake may have destroyed, awakened or deactivated
    // it.
    if (c && !c->isAwake() && c->gameObject()->activeInHierarchy()) rt.Awaken(c.get());
  }
}

void Scene::Clear() { detail::Runtime::Get().ClearScene(); }

void Scene::UnloadForSceneChange() {
  std::vector<GameObject*> doomed;
  for (Transform* r : roots_)
    if (!r->gameObject()->keptAcrossSceneLoads()) doomed.push_back(r->gameObject());
  // One at a time through handles: an OnDestroy may destroy another root first.
  std::vector<Ref<GameObject>> handles(doomed.begin(), doomed.end());
  for (Ref<GameObject>& g : handles)
    if (g) Object::DestroyImmediate(g.get());
}

}  // namespace engine
