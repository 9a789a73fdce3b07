/*
 * Gives objects their identity and lifetime record, destroys them now or later, and clones
 * GameObject hierarchies. Instantiating runs in a fixed order: CloneTree builds an inactive copy
 * while recording each original with its clone and the Refs created by component copies, Remap
 * redirects those Refs into the new tree, and only then is the root activated.
 */
#include "engine/core/Object.h"

#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

namespace engine {
namespace detail {

// Taking a reference needs no ordering because the caller already has access to the block. The
// release does, so that the thread that deletes it sees the others' last writes.
void RetainLife(ObjectLife* life) { life->refs.fetch_add(1, std::memory_order_relaxed); }
void ReleaseLife(ObjectLife* life) {
  if (life->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete life;
}

// State of one Instantiate call. The map holds GameObjects, Transforms and components; a Ref to
// something outside the cloned tree finds no entry and keeps its target.
struct CloneContext {
  std::unordered_set<RefBase*> refs;
  std::unordered_map<const Object*, Object*> map;

  // Points every tracked Ref that targets an original at its clone.
  void Remap() {
    for (RefBase* r : refs) {
      ObjectLife* life = r->life_;
      // An empty Ref, or one whose target has been destroyed, has nothing to redirect.
      if (!life || !life->object) continue;
      auto it = map.find(life->object);
      if (it == map.end()) continue;
      Object* clone = it->second;
      // Same dynamic type, so the T subobject sits at the same offset from the Object subobject.
      std::ptrdiff_t offset = static_cast<char*>(r->ptr_) - reinterpret_cast<char*>(life->object);
      ObjectLife* nl = clone->life();
      // Moves the Ref's count from the original's block to the clone's. Neither block is freed
      // here, since each living object holds one count itself.
      RetainLife(nl);
      ReleaseLife(life);
      r->life_ = nl;
      r->ptr_ = reinterpret_cast<char*>(clone) + offset;
    }
  }
};

namespace {
std::atomic<CloneContext*> activeClone{nullptr};
std::atomic<std::thread::id> cloneThread;
}  // namespace

// Refs handled on other threads during a clone are not part of it and are ignored.
void CloneTrack(RefBase* ref) {
  if (cloneThread.load() != std::this_thread::get_id()) return;
  if (CloneContext* c = activeClone.load()) c->refs.insert(ref);
}
void CloneUntrack(RefBase* ref) {
  if (cloneThread.load() != std::this_thread::get_id()) return;
  if (CloneContext* c = activeClone.load()) c->refs.erase(ref);
}

// Main thread only (Instantiate).
struct CloneScope {
  // The gate is raised after context and thread are set and lowered before they are cleared. The
  // destructor clears them instead of restoring earlier values, so scopes must not nest.
  explicit CloneScope(CloneContext* c) {
    activeClone.store(c);
    cloneThread.store(std::this_thread::get_id());
    cloneGate.fetch_add(1);
  }
  ~CloneScope() {
    cloneGate.fetch_sub(1);
    activeClone.store(nullptr);
    cloneThread.store(std::thread::id());
  }
};

}  // namespace detail

namespace {
std::atomic<int64_t> nextInstanceId{1};

GameObject* CloneTree(detail::Runtime& rt, const GameObject* src, Transform* parent, bool active,
                      detail::CloneContext& ctx) {
  GameObject* g = rt.NewGameObject(src->name(), nullptr);
  // Only the Transform exists at this point, so no copied component's hooks can run from this
  // switch.
  g->SetActive(active);
  if (parent) g->transform()->SetParent(parent, false);
  g->setLayer(src->layer());
  g->setTag(src->tag());
  Transform* st = src->transform();
  Transform* t = g->transform();
  // Local values are copied, so the clone sits relative to its new parent as the original does to
  // its own: local x 2 under an unrotated, unscaled parent at x 50 gives world x 52.
  t->SetLocalPositionAndRotation(st->localPosition(), st->localRotation());
  t->setLocalScale(st->localScale());
  ctx.map[src] = g;
  ctx.map[st] = t;
  // Starts at 1 because index 0 is the Transform, already copied by hand.
  for (size_t i = 1; i < src->componentCount(); ++i) {
    const Component* sc = src->componentAt(i);
    std::unique_ptr<Component> copy;
    try {
      // Covers just the copy. If the copy throws, its half-built members are destroyed before this
      // scope ends, so CloneUntrack still finds the context.
      detail::CloneScope scope(&ctx);
      copy = sc->Clone();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
    // Also reached after an exception, which leaves copy null; the other components and the
    // children are still cloned.
    if (!copy) {
      Debug::LogErrorFormat("Instantiate: a component of \"{}\" cannot be copied and is left out", src->name());
      continue;
    }
    Component* raw = copy.get();
    rt.Attach(g, std::move(copy), nullptr);
    ctx.map[sc] = raw;
  }
  for (Transform* child : st->children()) {
    const GameObject* sg = child->gameObject();
    // A child keeps its own active flag, yet stays inactive in the hierarchy until the root is
    // activated.
    CloneTree(rt, sg, t, sg->activeSelf(), ctx);
  }
  return g;
}

}  // namespace

// The count of 1 is the object's own reference, given back in the destructor.
Object::Object() : life_(new detail::ObjectLife{this, 1}), id_(nextInstanceId.fetch_add(1)) {}
// A copy gets a fresh life block and id, so Refs to the source never follow the copy.
Object::Object(const Object&) : Object() {}

Object::~Object() {
  // Cleared before the release because remaining Refs can keep the block alive longer than the
  // object.
  life_->object = nullptr;
  detail::ReleaseLife(life_);
}

void Object::Destroy(Object* obj, float delaySeconds) {
  if (!obj) return;
  if (auto* c = dynamic_cast<Component*>(obj); c && detail::Runtime::IsTransform(c)) {
    Debug::LogError("Destroying the Transform component is not permitted. Destroy the GameObject instead.");
    return;
  }
  auto& rt = detail::Runtime::Get();
  if (delaySeconds <= 0) ObjectAccess::SetPendingDestroy(obj, true);
  // At time 10 a delay of 2.5 is due at 12.5, and a delay of -1 at 10. The queue holds a Ref, so
  // an object that dies earlier leaves no dangling pointer.
  rt.destroys.push_back({Ref<Object>(obj), Time::time() + (delaySeconds > 0 ? delaySeconds : 0.0f)});
}

// Bypasses the queue and acts within the call; an object that is neither a GameObject nor a
// Component is left alone.
void Object::DestroyImmediate(Object* obj) {
  if (!obj) return;
  auto& rt = detail::Runtime::Get();
  if (auto* g = dynamic_cast<GameObject*>(obj)) {
    rt.DestroyGameObject(g);
  } else if (auto* c = dynamic_cast<Component*>(obj)) {
    rt.DestroyComponent(c);
  }
}

void Object::DontDestroyOnLoad(Object* target) {
  GameObject* go = dynamic_cast<GameObject*>(target);
  if (auto* c = dynamic_cast<Component*>(target)) go = c->gameObject();
  if (!go) return;
  // The flag goes on the root, so passing a nested object or a component keeps its whole
  // hierarchy.
  go->transform()->root()->gameObject()->keptAcrossLoads_ = true;
}

GameObject* Object::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original) return nullptr;
  auto& rt = detail::Runtime::Get();
  detail::CloneContext ctx;
  // Built inactive so no hook runs before every reference is remapped.
  GameObject* root = CloneTree(rt, original, parent, false, ctx);
  ctx.Remap();
  // The set holds raw Ref addresses, which may go stale once hooks run.
  ctx.refs.clear();
  root->setName(original->name() + "(Clone)");
  // Without this the clone keeps the original's local pose under the new parent. Scale stays local
  // either way.
  if (worldPositionStays) {
    Transform* st = original->transform();
    root->transform()->SetPositionAndRotation(st->position(), st->rotation());
  }
  // Awake or OnEnable may destroy the clone; the guard then returns null instead of a dangling
  // pointer.
  Ref<GameObject> guard(root);
  root->SetActive(original->activeSelf());
  return guard.get();
}

// The pose is in world space even under a parent and replaces the one copied from the original.
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  if (!original) return nullptr;
  // Placed before it wakes, so Awake sees the final pose.
  GameObject* clone = nullptr;
  {
    auto& rt = detail::Runtime::Get();
    detail::CloneContext ctx;
    clone = CloneTree(rt, original, parent, false, ctx);
    ctx.Remap();
    ctx.refs.clear();
    clone->setName(original->name() + "(Clone)");
    clone->transform()->SetPositionAndRotation(position, rotation);
  }
  Ref<GameObject> guard(clone);
  clone->SetActive(original->activeSelf());
  return guard.get();
}

namespace detail {
// Compares by address. 0 is the Transform's index and also the answer when nothing matches.
size_t ComponentIndex(const Component* c) {
  GameObject* g = c->gameObject();
  for (size_t i = 0; i < g->componentCount(); ++i)
    if (g->componentAt(i) == c) return i;
  return 0;
}
}  // namespace detail

}  // namespace engine
