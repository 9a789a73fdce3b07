/*
 * Sorts a game object's components by UI role and keeps the result until the component list
 * changes. ComponentsOf picks the cache, Matches compares its key with the live list, and Build
 * refills it on a difference. Callers get a reference into that cache, so a scratch result lasts
 * only until the scratch is used again.
 */
#include "engine/ui/UIComponents.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace engine::detail {

namespace {

bool Matches(const GameObject* go, const UIComponents& c) {
  size_t n = go->componentCount();
  if (c.key.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    const Component* comp = go->componentAt(i);
    // The sequence number catches a new component allocated at a destroyed one's address, where
    // the pointer alone would still match.
    if (c.key[i].first != comp || c.key[i].second != comp->creationSequence()) return false;
  }
  return true;
}

void Build(const GameObject* go, UIComponents& c) {
  // Starts from empty lists, since stale entries would otherwise stay beside the new ones; one
  // component may land in several lists.
  c = UIComponents{};
  for (size_t i = 0, n = go->componentCount(); i < n; ++i) {
    Component* comp = go->componentAt(i);
    c.key.emplace_back(comp, comp->creationSequence());
    if (auto* e = dynamic_cast<ILayoutElement*>(comp)) {
      c.elements.emplace_back(comp, e);
      if (!dynamic_cast<LayoutElement*>(comp) && !dynamic_cast<Graphic*>(comp) && !dynamic_cast<LayoutGroup*>(comp))
        c.foreignElements = true;
    }
    if (auto* l = dynamic_cast<ILayoutController*>(comp)) c.controllers.emplace_back(comp, l);
    if (auto* ig = dynamic_cast<ILayoutIgnorer*>(comp)) c.ignorers.emplace_back(comp, ig);
    if (dynamic_cast<ILayoutGroup*>(comp)) c.groups.push_back(comp);
    if (auto* g = dynamic_cast<LayoutGroup*>(comp)) c.layoutGroups.push_back(g);
    if (auto* g = dynamic_cast<Graphic*>(comp)) c.graphics.push_back(g);
    if (auto* g = dynamic_cast<CanvasGroup*>(comp)) c.canvasGroups.push_back(g);
    if (auto* m = dynamic_cast<RectMask2D*>(comp)) c.masks.push_back(m);
    if (auto* cv = dynamic_cast<Canvas*>(comp)) c.canvases.push_back(cv);
  }
}

}  // namespace

const UIComponents& ComponentsOf(const GameObject* go, UIComponents& scratch) {
  RectTransform* r = RectTransform::Of(go);
  UIComponents* c = r ? &r->uiComponents() : &scratch;
  if (!Matches(go, *c)) Build(go, *c);
  return *c;
}

}  // namespace engine::detail
