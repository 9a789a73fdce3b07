/*
 * Keeps the sorted dispatch lists of the loop and takes objects and components from creation to
 * deletion. A component enters through Attach, is woken by Awaken, and is put on the start list or
 * the frame lists by GoLive; GoDead takes it off again, and the destroy methods free it. Hooks can
 * create, disable or destroy objects in the middle of a step, so state flags change before a hook
 * is called, and several steps hold a Ref to learn whether their target survived it.
 */
#include "engine/core/Runtime.h"

#include <algorithm>

#include "engine/core/Container.h"
#include "engine/core/Time.h"

namespace engine::detail {
namespace {

// Order -5 with seq 9 sorts before order 0 with seq 2, which sorts before order 0 with seq 7. Each
// component gets its own seq, so a binary search with this key finds one exact entry.
bool KeyLess(const DispatchEntry& a, const DispatchEntry& b) {
  return a.order < b.order || (a.order == b.order && a.seq < b.seq);
}

void InsertSorted(std::vector<DispatchEntry>& v, const DispatchEntry& e) {
  v.insert(std::upper_bound(v.begin(), v.end(), e, KeyLess), e);
}

}  // namespace

void DispatchList::Add(Component* c) {
  DispatchEntry e{c->executionOrder(), c->creationSequence(), c};
  if (iterating_) {
    // Inserting now would shift the entries under the index that Run is using, so the entry waits
    // for Settle.
    pending_.push_back(e);
  } else {
    auto it = std::lower_bound(items_.begin(), items_.end(), e, KeyLess);
    if (it != items_.end() && it->seq == e.seq) {
      it->c = c;  // a hole of the same component
      return;
    }
    items_.insert(it, e);
  }
}

void DispatchList::Remove(Component* c) {
  DispatchEntry key{c->executionOrder(), c->creationSequence(), c};
  auto it = std::lower_bound(items_.begin(), items_.end(), key, KeyLess);
  if (it != items_.end() && it->seq == key.seq && it->c == c) {
    if (iterating_) {
      // The hole keeps its order and seq, so the list stays sorted and searchable until Settle
      // erases it.
      it->c = nullptr;
      holes_ = true;
    } else {
      items_.erase(it);
    }
  }
  // Covers a component that was added and removed again within the same run and never reached
  // items_.
  std::erase_if(pending_, [c](const DispatchEntry& e) { return e.c == c; });
}

void DispatchList::Settle() {
  // Holes go first: a component removed and re-added during one run has both a hole and a pending
  // entry with the same seq, and the duplicate check below would otherwise drop the pending one.
  if (holes_) {
    std::erase_if(items_, [](const DispatchEntry& e) { return e.c == nullptr; });
    holes_ = false;
  }
  if (!pending_.empty()) {
    auto add = std::move(pending_);
    pending_.clear();
    for (auto& e : add) {
      auto it = std::lower_bound(items_.begin(), items_.end(), e, KeyLess);
      if (it == items_.end() || it->seq != e.seq) InsertSorted(items_, e);
    }
  }
}

// Counts queued additions as members and leaves out holes, so the result is right during a run
// too.
size_t DispatchList::size() const {
  size_t n = pending_.size();
  for (auto& e : items_)
    if (e.c) ++n;
  return n;
}

Runtime& Runtime::Get() {
  static Runtime* rt = new Runtime();  // never destroyed: objects may be released during static teardown
  return *rt;
}

// The Transform is created here as component 0, already awake, and loops over the other components
// rely on that by starting at index 1.
GameObject* Runtime::NewGameObject(std::string name, Transform* parent) {
  auto* g = new GameObject(std::move(name));
  g->scene_ = &scene;
  g->sceneIndex_ = objects.size();
  objects.push_back(g);
  auto t = std::unique_ptr<Transform>(new Transform());
  t->gameObject_ = g;
  t->seq_ = nextSeq++;
  t->awake_ = true;
  g->transform_ = t.get();
  g->components_.push_back(std::move(t));
  scene.roots_.push_back(g->transform_);
  // A new object starts as an active root. If the parent is inactive, SetParent ends in
  // RefreshActive, which then sees the difference and clears the flag.
  g->activeInHierarchy_ = true;
  if (parent) g->transform_->SetParent(parent, false);
  return g;
}

// The order is link, init, inject, wake, so init can set fields that Inject and Awake read. During
// a scene load the last two steps are queued for Scene::EndLoad instead.
void Runtime::Attach(GameObject* g, std::unique_ptr<Component> owned, const std::function<void(Component&)>& init) {
  Component* c = owned.get();
  c->gameObject_ = g;
  c->seq_ = nextSeq++;
  g->components_.push_back(std::move(owned));
  if (init) init(*c);
  Ref<Component> guard(c);
  if (scene.isLoading()) {
    loadInject.push_back(guard);
    loadAwaken.push_back(guard);
    return;
  }
  if (Container* k = Container::current()) SafeCall([&] { c->Inject(*k); });
  // Inject may have destroyed the component, woken it or deactivated its object. On an inactive
  // object Awake waits until RefreshActive turns the object on.
  if (guard && !c->awake_ && !g->dying_ && g->activeInHierarchy_) Awaken(c);
}

void Runtime::Awaken(Component* c) {
  if (c->awake_ || c->dying_) return;
  // Set before the hook, so a nested call from inside Awake returns at once and Awake runs a
  // single time.
  c->awake_ = true;
  Ref<Component> guard(c);
  SafeCall([&] { c->Awake(); });
  // Awake may have destroyed or disabled the component, or already made it live by toggling
  // enabled, so every condition is tested again.
  if (guard && c->enabled_ && !c->live_ && !c->dying_ && c->gameObject_->activeInHierarchy_) GoLive(c);
}

// A component that has not started goes to the start list; one that has, such as a re-enabled one,
// returns directly to the frame lists. The entry is made before OnEnable, so a hook that disables
// its own component finds something for GoDead to remove.
void Runtime::GoLive(Component* c) {
  if (IsTransform(c)) return;
  c->live_ = true;
  if (!c->started_) {
    starts.Add(c);
  } else {
    RegisterFrame(c);
  }
  SafeCall([&] { c->OnEnable(); });
}

void Runtime::GoDead(Component* c) {
  if (!c->live_) return;
  // Cleared before OnDisable, so a nested GoDead from that hook does nothing.
  c->live_ = false;
  starts.Remove(c);
  updates.Remove(c);
  lates.Remove(c);
  SafeCall([&] { c->OnDisable(); });
}

// A component without hook data joins both lists; a flag in the data keeps it out of the matching
// one.
void Runtime::RegisterFrame(Component* c) {
  if (!c->hooks_ || !c->hooks_->noUpdate) updates.Add(c);
  if (!c->hooks_ || !c->hooks_->noLateUpdate) lates.Add(c);
}

void Runtime::SetEnabled(Component* c, bool value) {
  if (c->enabled_ == value) return;
  // The flag is stored even when nothing else can happen yet; Awaken and RefreshActive read it
  // later.
  c->enabled_ = value;
  if (c->dying_ || !c->awake_ || !c->gameObject_ || !c->gameObject_->activeInHierarchy_) return;
  if (value && !c->live_) {
    GoLive(c);
  } else if (!value && c->live_) {
    GoDead(c);
  }
}

// Pre-order, parents before their descendants. DestroyGameObject walks the result backwards to
// delete children first.
void Runtime::Collect(GameObject* g, std::vector<GameObject*>& out) {
  out.push_back(g);
  for (Transform* t : g->transform_->children_) Collect(t->gameObject_, out);
}

namespace {

// A snapshot of Refs, without the Transform at index 0, so hooks may add or destroy components
// while the caller loops.
std::vector<Ref<Component>> ComponentsOf(GameObject* g) {
  std::vector<Ref<Component>> v;
  v.reserve(g->componentCount());
  for (size_t i = 1; i < g->componentCount(); ++i) v.emplace_back(g->componentAt(i));
  return v;
}

// Objects below (and including) g whose activeInHierarchy becomes `value`, pre-order; flags updated.
void Flip(GameObject* g, bool value, std::vector<Ref<GameObject>>& changed) {
  // An object already at the target value ends the walk for its whole subtree. This step only
  // collects; RefreshActive writes the flags once the list is complete.
  if (g->activeInHierarchy() == value) return;
  changed.emplace_back(g);
  for (Transform* t : g->transform()->children()) {
    GameObject* child = t->gameObject();
    // When activating, a child switched off by itself stays inactive together with everything
    // below it.
    if (value && !child->activeSelf()) continue;
    Flip(child, value, changed);
  }
}

}  // namespace

void Runtime::RefreshActive(GameObject* g) {
  Transform* p = g->transform_->parent_;
  bool now = g->activeSelf_ && (!p || p->gameObject_->activeInHierarchy_);
  if (now == g->activeInHierarchy_ || g->dying_) return;
  // Every flag first, so hooks see the final hierarchy state.
  std::vector<Ref<GameObject>> changed;
  Flip(g, now, changed);
  for (auto& r : changed) r->activeInHierarchy_ = now;
  for (auto& r : changed) {
    // An earlier hook may have destroyed this object or flipped it back, in which case the nested
    // call has handled it.
    if (!r || r->dying_ || r->activeInHierarchy_ != now) continue;
    for (auto& c : ComponentsOf(r.get())) {
      if (!c || c->dying_) continue;
      if (now) {
        if (!c->awake_) {
          if (scene.isLoading()) {
            // Attach may have queued the same component already; EndLoad skips those that are
            // awake, so a second entry does no harm.
            loadAwaken.push_back(c);
          } else {
            Awaken(c);
          }
        } else if (c->enabled_ && !c->live_ && r->activeInHierarchy_) {
          GoLive(c);
        }
      } else if (c->live_) {
        GoDead(c);
      }
    }
  }
}

void Runtime::DestroyGameObject(GameObject* g) {
  if (g->dying_) return;
  std::vector<GameObject*> all;
  Collect(g, all);
  // Marking the whole subtree first makes nested destroy calls on its objects return at once, and
  // SetParent refuses to move them or parent anything under them.
  for (GameObject* o : all) o->dying_ = true;
  // OnDisable of everything live, then OnDestroy of everything awake.
  for (GameObject* o : all) o->activeInHierarchy_ = false;
  for (GameObject* o : all) {
    for (size_t i = 1; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->live_) GoDead(c);
    }
  }
  for (GameObject* o : all) {
    for (size_t i = 1; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->dying_) continue;
      c->dying_ = true;
      if (c->live_) GoDead(c);
      if (c->awake_) SafeCall([&] { c->OnDestroy(); });
    }
  }
  // Unlink from the hierarchy.
  Transform* t = g->transform_;
  auto& siblings = t->parent_ ? t->parent_->children_ : scene.roots_;
  // Only the top object needs unlinking, as the links below it connect objects that are all going
  // away.
  std::erase(siblings, t);
  t->parent_ = nullptr;
  for (GameObject* o : all) {
    for (auto& c : o->components_) {
      starts.Remove(c.get());
      updates.Remove(c.get());
      lates.Remove(c.get());
      // Clears the shared life record before any memory is freed, so a Ref to any of these objects
      // reads null from here on.
      ObjectAccess::Kill(c.get());
    }
    ObjectAccess::Kill(o);
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    GameObject* o = *it;
    size_t idx = o->sceneIndex_;
    // Swap and pop: with 5 objects, removing index 1 moves the one at index 4 into slot 1 and sets
    // its sceneIndex_ to 1. The vector therefore does not keep creation order.
    objects[idx] = objects.back();
    objects[idx]->sceneIndex_ = idx;
    objects.pop_back();
    // Components last-added first; the Transform goes last.
    while (o->components_.size() > 1) o->components_.pop_back();
    o->components_.clear();
    delete o;
  }
}

void Runtime::DestroyComponent(Component* c) {
  if (IsTransform(c)) {
    Debug::LogError("Destroying the Transform component is not permitted. Destroy the GameObject instead.");
    return;
  }
  GameObject* g = c->gameObject_;
  if (c->dying_ || !g || g->dying_) return;
  // OnDisable or OnDestroy may destroy the whole object, so g may be read afterwards only if this
  // Ref still holds.
  Ref<GameObject> owner(g);
  c->dying_ = true;
  if (c->live_) GoDead(c);
  if (c->awake_) SafeCall([&] { c->OnDestroy(); });
  if (!owner || g->dying_) return;  // its object went meanwhile and took the component with it
  starts.Remove(c);
  updates.Remove(c);
  lates.Remove(c);
  ObjectAccess::Kill(c);
  auto it = std::find_if(g->components_.begin(), g->components_.end(),
                         [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it != g->components_.end()) g->components_.erase(it);
}

void Runtime::ProcessDestroys() {
  // Hooks run here can request more destroys, which later rounds pick up in the same call. The
  // limit of 16 stops an endless chain; what remains stays queued for the next call.
  for (int round = 0; round < 16 && !destroys.empty(); ++round) {
    float now = Time::time();
    std::vector<DeferredDestroy> due;
    std::vector<DeferredDestroy> later;
    for (auto& d : destroys) (d.due <= now ? due : later).push_back(std::move(d));
    // Put back before any hook runs, so new requests append to this list and are not overwritten.
    destroys = std::move(later);
    if (due.empty()) break;
    for (auto& d : due)
      if (Object* o = d.target.get()) Object::DestroyImmediate(o);
  }
}

void Runtime::ClearScene() {
  while (!scene.roots_.empty()) DestroyGameObject(scene.roots_.back()->gameObject_);
  // Objects created by OnDestroy hooks during the sweep.
  while (!objects.empty()) DestroyGameObject(objects.back()->transform_->root()->gameObject_);
  starts.Clear();
  updates.Clear();
  lates.Clear();
  destroys.clear();
  loadInject.clear();
  loadAwaken.clear();
  // An EndLoad still to come from a load cut short here finds depth 0 and does nothing.
  scene.loadDepth_ = 0;
}

}  // namespace engine::detail
