#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

namespace engine {

namespace {

// Marks and size changes between passes belong to the next pass; those made while a pass runs to that pass.
uint64_t gPass = 1;
uint64_t gEpoch = 1;
uint64_t gRun = 0;
bool gRebuilding = false;
bool gWhole = false;

std::vector<Ref<RectTransform>>& Pending() {
  static std::vector<Ref<RectTransform>> pending;
  return pending;
}
std::unordered_set<const RectTransform*>& PendingSet() {
  static std::unordered_set<const RectTransform*> set;
  return set;
}
// Marks made while a pass runs: their paths count for the next pass.
std::vector<Ref<RectTransform>>& Deferred() {
  static std::vector<Ref<RectTransform>> deferred;
  return deferred;
}
// Rectangles whose Transform was moved from outside since the last pass.
std::vector<Ref<RectTransform>>& Moved() {
  static std::vector<Ref<RectTransform>> moved;
  return moved;
}
// Rectangles whose size may have changed since their last notice.
std::vector<Ref<RectTransform>>& Resized() {
  static std::vector<Ref<RectTransform>> resized;
  return resized;
}

const detail::UIComponents& Comps(const GameObject* go) {
  static detail::UIComponents scratch;
  return detail::ComponentsOf(go, scratch);
}

bool HasLiveGroup(const GameObject* go) {
  for (Component* c : Comps(go).groups)
    if (LayoutUtility::IsLive(c)) return true;
  return false;
}

// Null gives false, which ends the climb in MarkLayoutForRebuild at a parent without a rectangle.
bool ValidLayoutGroup(RectTransform* r) { return r && HasLiveGroup(r->gameObject()); }
bool ValidController(RectTransform* r) {
  if (!r) return false;
  for (const auto& [c, l] : Comps(r->gameObject()).controllers)
    if (LayoutUtility::IsLive(c)) return true;
  return false;
}

// Records the rectangle and its ancestors as changed in the current pass; each ancestor learns which child
// the change came through.
void AddPath(RectTransform* r) {
  RectTransform* child = nullptr;
  for (RectTransform* c = r; c; c = c->parentRect()) {
    RectTransform::LayoutState& s = c->layout;
    bool fresh = s.pathPass != gPass;
    if (fresh) {
      s.pathPass = gPass;
      s.pathChildren.clear();
    }
    if (child) s.pathChildren.emplace_back(child);
    if (!fresh) break;
    child = c;
  }
}

bool Clean(const RectTransform* r) {
  if (gWhole) return false;
  const RectTransform::LayoutState& s = r->layout;
  return s.pathPass != gPass && s.cleanEpoch == gEpoch && s.cleanSize.Equals(r->rect().size());
}

// The children a pass goes down to below a rect that is not clean: those on changed paths, or all of them when
// the rect has no layout to keep.
void ChildrenToVisit(RectTransform* r, std::vector<RectTransform*>& out) {
  out.clear();
  const RectTransform::LayoutState& s = r->layout;
  if (!gWhole && s.pathPass == gPass && s.cleanEpoch == gEpoch) {
    for (const auto& c : s.pathChildren)
      if (RectTransform* p = c.get(); p && p->parentRect() == r) out.push_back(p);
    return;
  }
  for (Transform* c : r->transform()->children())
    if (RectTransform* p = RectTransform::Of(c->gameObject())) out.push_back(p);
}

template <class F>
void Calculate(RectTransform* rect, F&& fn, bool skip) {
  if (!rect) return;
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  if (skip && Clean(rect)) return;
  // Only children of a layout group feed its inputs; other subtrees are roots of their own.
  if (HasLiveGroup(go)) {
    std::vector<RectTransform*> children;
    ChildrenToVisit(rect, children);
    for (RectTransform* c : children) Calculate(c, fn, skip);
  }
  // Copy: an element's calculation may not change the list, but a stale reference would be worse.
  auto elements = Comps(go).elements;
  for (const auto& [c, e] : elements)
    if (LayoutUtility::IsLive(c)) fn(*e);
}

template <class F>
void Control(RectTransform* rect, F&& fn, bool skip, bool record = false) {
  if (!rect) return;
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  if (skip && Clean(rect)) return;
  struct Record {
    RectTransform* rect;
    bool on;
    ~Record() {
      if (on && rect) {
        rect->layout.cleanEpoch = gEpoch;
        rect->layout.cleanSize = rect->rect().size();
      }
    }
  } recordAfter{rect, record};
  std::vector<ILayoutController*> controllers;
  for (const auto& [c, lc] : Comps(go).controllers)
    if (LayoutUtility::IsLive(c)) controllers.push_back(lc);
  // Without a controller here the subtree below holds its own roots.
  if (controllers.empty()) return;
  for (auto* c : controllers)
    if (dynamic_cast<ILayoutSelfController*>(c)) fn(*c);
  for (auto* c : controllers)
    if (!dynamic_cast<ILayoutSelfController*>(c)) fn(*c);
  // After the controllers: the children they resized are on the paths now. A copy: a controller may reorder or
  // reparent children.
  std::vector<RectTransform*> children;
  ChildrenToVisit(rect, children);
  for (RectTransform* c : children) Control(c, fn, skip, record);
}

// Counts the transform itself, so an object without a parent has depth 1.
int Depth(const RectTransform* r) {
  int d = 0;
  for (Transform* t = r->transform(); t; t = t->parent()) ++d;
  return d;
}

// With `skip`, subtrees no change reached keep what the last pass gave them, and what this pass lays out is
// remembered as clean.
void RebuildAll(const std::vector<RectTransform*>& roots, bool skip) {
  ++gRun;
  for (RectTransform* r : roots)
    Calculate(
        r, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); }, skip);
  for (RectTransform* r : roots)
    Control(
        r, [](ILayoutController& c) { c.SetLayoutHorizontal(); }, skip);
  for (RectTransform* r : roots)
    Calculate(
        r, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); }, skip);
  for (RectTransform* r : roots)
    Control(
        r, [](ILayoutController& c) { c.SetLayoutVertical(); }, skip, skip);
}

// The pass is over: what was marked during it counts for the next one.
void EndPass() {
  ++gPass;
  std::vector<Ref<RectTransform>> deferred;
  deferred.swap(Deferred());
  for (auto& r : deferred)
    if (RectTransform* p = r.get()) {
      p->layout.markPass = gPass;
      AddPath(p);
    }
}

void OnHierarchyChange(Transform* moved, Transform* oldParent) {
  GameObject* go = moved->gameObject();
  RectTransform* r = go ? RectTransform::Of(go) : nullptr;
  if (!r) return;
  if (moved->parent() != oldParent) {
    if (oldParent) LayoutRebuilder::NoticeChildrenChanged(RectTransform::Of(oldParent->gameObject()));
    // The rectangle sits in its new parent's rectangle now.
    r->ForceUpdateRectTransforms();
  }
  LayoutRebuilder::NoticeChildrenChanged(r->parentRect());
}

void OnPositionSet(Transform* t) {
  GameObject* go = t->gameObject();
  RectTransform* r = go ? RectTransform::Of(go) : nullptr;
  if (!r || r->layout.moveQueued) return;
  r->layout.moveQueued = true;
  Moved().emplace_back(r);
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect || !rect->gameObject()) return;
  if (gRebuilding) {
    Deferred().emplace_back(rect);
  } else {
    rect->layout.markPass = gPass;
    AddPath(rect);
  }
  RectTransform* root = rect;
  while (true) {
    RectTransform* parent = root->parentRect();
    if (!ValidLayoutGroup(parent)) break;
    root = parent;
  }
  if (root == rect && !ValidController(root)) return;
  if (PendingSet().insert(root).second) {
    Pending().emplace_back(root);
    return;
  }
  // The address may belong to a destroyed rect that was queued before this one took its place.
  for (const auto& r : Pending())
    if (r.get() == root) return;
  Pending().emplace_back(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) {
  if (!layoutRoot) return;
  bool wasWhole = gWhole;
  gWhole = true;
  RebuildAll({layoutRoot}, false);
  gWhole = wasWhole;
}

void LayoutRebuilder::RebuildPending() {
  // Asked from inside a pass (a controller forcing canvases up to date): the running pass goes on, the rest waits.
  if (gRebuilding) return;
  if (Pending().empty()) {
    EndPass();
    return;
  }
  // Marks made while rebuilding wait for the next pass.
  std::vector<Ref<RectTransform>> queued;
  queued.swap(Pending());
  PendingSet().clear();
  std::vector<RectTransform*> roots;
  roots.reserve(queued.size());
  for (auto& r : queued)
    if (RectTransform* p = r.get(); p && p->gameObject()->activeInHierarchy()) roots.push_back(p);
  std::stable_sort(roots.begin(), roots.end(),
                   [](const RectTransform* a, const RectTransform* b) { return Depth(a) < Depth(b); });
  gRebuilding = true;
  RebuildAll(roots, true);
  gRebuilding = false;
  EndPass();
}

void LayoutRebuilder::ForgetCleanLayouts() { ++gEpoch; }

size_t LayoutRebuilder::pendingCount() { return Pending().size(); }

void LayoutRebuilder::Clear() {
  Pending().clear();
  PendingSet().clear();
  Deferred().clear();
  for (auto& r : Resized())
    if (RectTransform* p = r.get()) p->layout.sizeQueued = false;
  Resized().clear();
  for (auto& r : Moved())
    if (RectTransform* p = r.get()) p->layout.moveQueued = false;
  Moved().clear();
  ++gPass;
  ++gEpoch;
}

void LayoutRebuilder::Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Transform::SetHierarchyListener(&OnHierarchyChange);
  Transform::SetPositionListener(&OnPositionSet);
}

void LayoutRebuilder::NoticeResize(RectTransform* rect) {
  if (!rect->layout.sizeQueued) {
    rect->layout.sizeQueued = true;
    Resized().emplace_back(rect);
  }
  AddPath(rect);
}

void LayoutRebuilder::NoticeChildrenChanged(RectTransform* parent) {
  if (!parent || !parent->gameObject()) return;
  parent->layout.childrenChanged = true;
  if (HasLiveGroup(parent->gameObject())) MarkLayoutForRebuild(parent);
}

void LayoutRebuilder::RestorePlacements() {
  std::vector<Ref<RectTransform>> moved;
  moved.swap(Moved());
  for (auto& ref : moved)
    if (RectTransform* r = ref.get()) {
      r->layout.moveQueued = false;
      r->ForceUpdateRectTransforms();
    }
}

namespace {

// Empties the queue of resized rectangles, calling fn(rect, size, changed) for each one still alive and shown
// (switched-off rectangles are noticed again when they come back); the rectangle's last size is then its size.
template <class F>
void TakeResized(F&& fn) {
  std::vector<Ref<RectTransform>> resized;
  resized.swap(Resized());
  for (auto& ref : resized) {
    RectTransform* r = ref.get();
    if (!r) continue;
    r->layout.sizeQueued = false;
    if (!r->gameObject()->activeInHierarchy()) continue;
    Vector2 size = r->rect().size();
    const bool changed = !r->hasLastLayoutSize || !size.Equals(r->lastLayoutSize);
    r->hasLastLayoutSize = true;
    r->lastLayoutSize = size;
    fn(r, size, changed);
  }
}

}  // namespace

void LayoutRebuilder::NoticeSizeChanges() {
  TakeResized([](RectTransform* r, Vector2, bool changed) {
    if (!changed) return;
    MarkLayoutForRebuild(r);
    for (Graphic* g : Comps(r->gameObject()).graphics) g->SetVerticesDirty();
  });
}

void LayoutRebuilder::RecordSizes() {
  TakeResized([](RectTransform* r, Vector2 size, bool) {
    // Resized after the pass had laid it out: the next pass that reaches it lays it out again.
    if (r->layout.cleanEpoch == gEpoch && !r->layout.cleanSize.Equals(size)) AddPath(r);
  });
}

bool LayoutRebuilder::rebuildingWhole() { return gWhole; }
uint64_t LayoutRebuilder::currentPass() { return gPass; }
uint64_t LayoutRebuilder::currentRun() { return gRun; }
uint64_t LayoutRebuilder::epoch() { return gEpoch; }

}  // namespace engine
