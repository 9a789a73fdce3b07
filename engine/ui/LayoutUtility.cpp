/*
 * Resolves one layout size of a rectangle from the live layout elements on its object. The
 * per-axis readers hand GetLayoutProperty a lambda naming the value they want, and it picks a
 * winner by priority, then by size. Values are read from the elements on each call, so they are as
 * fresh as the elements' last input calculation.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

namespace engine {

bool LayoutUtility::IsLive(const Component* c) {
  if (!c) return false;
  if (auto* b = dynamic_cast<const Behaviour*>(c)) return b->isActiveAndEnabled();
  return true;
}

float LayoutUtility::GetLayoutProperty(RectTransform* rect, const std::function<float(ILayoutElement&)>& property,
                                       float defaultValue, ILayoutElement** source) {
  if (source) *source = nullptr;
  // A null rect gives 0, not defaultValue.
  if (!rect) return 0;
  detail::UIComponents scratch;
  const detail::UIComponents& comps = detail::ComponentsOf(rect->gameObject(), scratch);
  float value = defaultValue;
  // The lowest int, so a usable element of any higher priority replaces defaultValue, even with a
  // smaller value.
  int priority = -2147483647 - 1;
  for (const auto& [c, e] : comps.elements) {
    if (!IsLive(c)) continue;
    int p = e->layoutPriority();
    if (p < priority) continue;
    float v = property(*e);
    // Negative means not set. Skipping before priority is raised lets a lower element answer: -1
    // at priority 5 and 30 at priority 1 give 30.
    if (v < 0) continue;
    if (p > priority) {
      value = v;
      priority = p;
      if (source) *source = e;
    } else if (v > value) {
      // On equal priority the larger value wins; an equal value keeps the earlier element as
      // source.
      value = v;
      if (source) *source = e;
    }
  }
  return value;
}

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
  return axis == 0 ? GetLayoutProperty(
                         rect, [](ILayoutElement& e) { return e.minWidth(); }, 0)
                   : GetLayoutProperty(
                         rect, [](ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
  // The two lookups may be won by different elements: minimum 50 from one and preferred 30 from
  // another give 50.
  if (axis == 0)
    return std::max(GetLayoutProperty(
                        rect, [](ILayoutElement& e) { return e.minWidth(); }, 0),
                    GetLayoutProperty(
                        rect, [](ILayoutElement& e) { return e.preferredWidth(); }, 0));
  return std::max(GetLayoutProperty(
                      rect, [](ILayoutElement& e) { return e.minHeight(); }, 0),
                  GetLayoutProperty(
                      rect, [](ILayoutElement& e) { return e.preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
  return axis == 0 ? GetLayoutProperty(
                         rect, [](ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                   : GetLayoutProperty(
                         rect, [](ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

}  // namespace engine
