/*
 * Applies changes to the hand-set layout values: a setter that really changes something marks the
 * object's layout for rebuild, provided it has a game object.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void LayoutElement::setIgnoreLayout(bool v) {
  if (ignoreLayout_ == v) return;
  ignoreLayout_ = v;
  SetDirty();
}

void LayoutElement::setLayoutPriority(int v) {
  if (layoutPriority_ == v) return;
  layoutPriority_ = v;
  SetDirty();
}

void LayoutElement::SetDirty() {
  if (gameObject()) LayoutRebuilder::MarkLayoutForRebuild(GetComponent<RectTransform>());
}

}  // namespace engine
