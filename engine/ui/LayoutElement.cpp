/*
 * Marks the object's rectangle for a layout rebuild when a value really changes or the component
 * is switched on or off. Changes to ignoring also notify the parent, whose list of children is
 * affected.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void LayoutElement::setIgnoreLayout(bool v) {
  if (ignoreLayout_ == v) return;
  ignoreLayout_ = v;
  SetDirty();
  NoticeParent();
}

void LayoutElement::OnEnable() {
  SetDirty();
  if (ignoreLayout_) NoticeParent();
}

void LayoutElement::OnDisable() {
  SetDirty();
  if (ignoreLayout_) NoticeParent();
}

// Whether this object takes part in its parent's group changed.
void LayoutElement::NoticeParent() {
  if (auto* r = GetComponent<RectTransform>()) LayoutRebuilder::NoticeChildrenChanged(r->parentRect());
}

void LayoutElement::setLayoutPriority(int v) {
  if (layoutPriority_ == v) return;
  layoutPriority_ = v;
  SetDirty();
}

void LayoutElement::SetDirty() {
  // Without a game object there is nothing to mark; the value is still kept.
  if (gameObject()) LayoutRebuilder::MarkLayoutForRebuild(GetComponent<RectTransform>());
}

}  // namespace engine
