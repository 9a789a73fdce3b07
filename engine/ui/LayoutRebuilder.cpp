#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutUtility.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

namespace engine {

namespace {

std::vector<Ref<RectTransform>>& Pending() {
  static std::vector<Ref<RectTransform>> pending;
  return pending;
}
std::unordered_set<const RectTransform*>& PendingSet() {
  static std::unordered_set<const RectTransform*> set;
  return set;
}

// Every rect marked since the last pass: the changes themselves, not only the roots they queue.
std::vector<Ref<RectTransform>>& Changed() {
  static std::vector<Ref<RectTransform>> changed;
  return changed;
}
// Rects whose subtree a pass laid out, by instance id (never reused), with the size they had then. A rect off every
// changed path and still at that size needs nothing: its inputs and its children's places are what they were.
std::unordered_map<int64_t, Vector2>& CleanRects() {
  static std::unordered_map<int64_t, Vector2> clean;
  return clean;
}

// What one pending rebuild may leave alone.
struct Skip {
  std::unordered_set<int64_t> changedPaths;  // changed rects and their ancestors
  bool Clean(const RectTransform* r) const {
    if (changedPaths.count(r->GetInstanceID())) return false;
    auto it = CleanRects().find(r->GetInstanceID());
    return it != CleanRects().end() && it->second.Equals(r->rect().size());
  }
};

const detail::UIComponents& Comps(const GameObject* go) {
  static detail::UIComponents scratch;
  return detail::ComponentsOf(go, scratch);
}

bool HasLiveGroup(const GameObject* go) {
  for (Component* c : Comps(go).groups)
    if (LayoutUtility::IsLive(c)) return true;
  return false;
}

bool ValidLayoutGroup(RectTransform* r) { return r && HasLiveGroup(r->gameObject()); }
bool ValidController(RectTransform* r) {
  if (!r) return false;
  for (const auto& [c, l] : Comps(r->gameObject()).controllers)
    if (LayoutUtility::IsLive(c)) return true;
  return false;
}

template <class F>
void Calculate(RectTransform* rect, F&& fn, const Skip* skip = nullptr) {
  if (!rect) return;
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  if (skip && skip->Clean(rect)) return;
  // Only children of a layout group feed its inputs; other subtrees are roots of their own.
  if (HasLiveGroup(go)) {
    for (Transform* c : go->transform()->children()) Calculate(RectTransform::Of(c->gameObject()), fn, skip);
  }
  // Copy: an element's calculation may not change the list, but a stale reference would be worse.
  auto elements = Comps(go).elements;
  for (const auto& [c, e] : elements)
    if (LayoutUtility::IsLive(c)) fn(*e);
}

template <class F>
void Control(RectTransform* rect, F&& fn, const Skip* skip = nullptr, bool record = false) {
  if (!rect) return;
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  if (skip && skip->Clean(rect)) return;
  struct Record {
    RectTransform* rect;
    bool on;
    ~Record() {
      if (on && rect) CleanRects()[rect->GetInstanceID()] = rect->rect().size();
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
  // Copy: a controller may reorder or reparent children.
  std::vector<Transform*> children = go->transform()->children();
  for (Transform* c : children) Control(RectTransform::Of(c->gameObject()), fn, skip, record);
}

int Depth(const RectTransform* r) {
  int d = 0;
  for (Transform* t = r->transform(); t; t = t->parent()) ++d;
  return d;
}

// With `skip`, subtrees no change reached keep what the last pass gave them, and what this pass lays out is
// remembered as clean.
void RebuildAll(const std::vector<RectTransform*>& roots, const Skip* skip = nullptr) {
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
        r, [](ILayoutController& c) { c.SetLayoutVertical(); }, skip, skip != nullptr);
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect || !rect->gameObject()) return;
  RectTransform* root = rect;
  while (true) {
    RectTransform* parent = root->parentRect();
    if (!ValidLayoutGroup(parent)) break;
    root = parent;
  }
  if (root == rect && !ValidController(root)) return;
  Changed().emplace_back(rect);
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
  RebuildAll({layoutRoot});
}

void LayoutRebuilder::RebuildPending() {
  if (Pending().empty()) {
    Changed().clear();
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
  Skip skip;
  std::vector<Ref<RectTransform>> changed;
  changed.swap(Changed());
  for (auto& r : changed) {
    for (Transform* t = r ? r->transform() : nullptr; t; t = t->parent()) {
      RectTransform* rt = RectTransform::Of(t->gameObject());
      if (!rt) continue;
      if (!skip.changedPaths.insert(rt->GetInstanceID()).second) break;  // the rest of the path is in already
      CleanRects().erase(rt->GetInstanceID());
    }
  }
  RebuildAll(roots, &skip);
}

void LayoutRebuilder::ForgetCleanLayouts() { CleanRects().clear(); }

size_t LayoutRebuilder::pendingCount() { return Pending().size(); }

void LayoutRebuilder::Clear() {
  Pending().clear();
  PendingSet().clear();
  Changed().clear();
  CleanRects().clear();
}

}  // namespace engine
