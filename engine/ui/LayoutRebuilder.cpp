/*
 * Collects the rectangles whose layout became outdated and recomputes them together. A mark climbs
 * to the topmost enclosing group and queues that root once; RebuildPending later takes the whole
 * queue, drops dead or inactive roots and runs four phases over the rest. Calculate and Control
 * are the two tree walks behind those phases, one reading sizes from the leaves up, the other
 * applying them from the root down. The queue and its address set are shared static state and are
 * emptied together.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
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

// Holds Refs because a rectangle can be destroyed between its mark and the rebuild; get() is then
// checked for null.
std::vector<Ref<RectTransform>>& Pending() {
  static std::vector<Ref<RectTransform>> pending;
  return pending;
}
// Addresses serve only as a quick duplicate test and are not dereferenced, since they may outlive
// their rectangle.
std::unordered_set<const RectTransform*>& PendingSet() {
  static std::unordered_set<const RectTransform*> set;
  return set;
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

// Visits children before the object itself, because a group sums up inputs its children must
// already have computed. An inactive object cuts off its whole subtree.
template <class F>
void Calculate(RectTransform* rect, F&& fn) {
  if (!rect) return;
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  // Only children of a layout group feed its inputs; other subtrees are roots of their own.
  if (HasLiveGroup(go)) {
    for (Transform* c : go->transform()->children()) Calculate(RectTransform::Of(c->gameObject()), fn);
  }
  // Copy: an element's calculation may not change the list, but a stale reference would be worse.
  auto elements = Comps(go).elements;
  for (const auto& [c, e] : elements)
    if (LayoutUtility::IsLive(c)) fn(*e);
}

// Visits the object before its children, so a child group divides up the size its parent has just
// given it.
template <class F>
void Control(RectTransform* rect, F&& fn) {
  if (!rect) return;
  GameObject* go = rect->gameObject();
  if (!go->activeInHierarchy()) return;
  std::vector<ILayoutController*> controllers;
  for (const auto& [c, lc] : Comps(go).controllers)
    if (LayoutUtility::IsLive(c)) controllers.push_back(lc);
  // Without a controller here the subtree below holds its own roots.
  if (controllers.empty()) return;
  // Self controllers run first, so any size they set on this rectangle is in place when the
  // remaining controllers arrange the children.
  for (auto* c : controllers)
    if (dynamic_cast<ILayoutSelfController*>(c)) fn(*c);
  for (auto* c : controllers)
    if (!dynamic_cast<ILayoutSelfController*>(c)) fn(*c);
  // Copy: a controller may reorder or reparent children.
  std::vector<Transform*> children = go->transform()->children();
  for (Transform* c : children) Control(RectTransform::Of(c->gameObject()), fn);
}

// Counts the transform itself, so an object without a parent has depth 1.
int Depth(const RectTransform* r) {
  int d = 0;
  for (Transform* t = r->transform(); t; t = t->parent()) ++d;
  return d;
}

// Each phase finishes for all roots before the next begins. Vertical inputs may depend on the
// final width, as with wrapped text, so they are calculated only after the horizontal layout has
// been applied.
void RebuildAll(const std::vector<RectTransform*>& roots) {
  for (RectTransform* r : roots) Calculate(r, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
  for (RectTransform* r : roots) Control(r, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
  for (RectTransform* r : roots) Calculate(r, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
  for (RectTransform* r : roots) Control(r, [](ILayoutController& c) { c.SetLayoutVertical(); });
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
  // If the climb moved, the root is known to have a live group; only a rectangle that stayed its
  // own root still needs the controller test.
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

// Takes the given rectangle as the root without climbing, and leaves the queue alone, so an
// earlier mark for it is still processed later.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot) {
  if (!layoutRoot) return;
  RebuildAll({layoutRoot});
}

void LayoutRebuilder::RebuildPending() {
  if (Pending().empty()) return;
  // Marks made while rebuilding wait for the next pass.
  std::vector<Ref<RectTransform>> queued;
  // The set is cleared along with the swap; otherwise a root marked again during the rebuild would
  // look like a duplicate.
  queued.swap(Pending());
  PendingSet().clear();
  std::vector<RectTransform*> roots;
  roots.reserve(queued.size());
  // Roots that are inactive now are dropped, not kept for a later pass.
  for (auto& r : queued)
    if (RectTransform* p = r.get(); p && p->gameObject()->activeInHierarchy()) roots.push_back(p);
  // A nested root must see the size its ancestors assign, so shallower roots go first; the stable
  // sort keeps mark order among equals.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const RectTransform* a, const RectTransform* b) { return Depth(a) < Depth(b); });
  RebuildAll(roots);
}

size_t LayoutRebuilder::pendingCount() { return Pending().size(); }

void LayoutRebuilder::Clear() {
  Pending().clear();
  PendingSet().clear();
}

}  // namespace engine
