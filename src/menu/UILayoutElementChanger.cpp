/*
 * Copies layout settings between a layout element and a record; the setter writes back each value
 * the getter reads.
 */
#include "src/menu/UILayoutElementChanger.h"

namespace quillora {

LayoutElementParams UILayoutElementChanger::GetLayoutElementParams(engine::LayoutElement* e) {
  // Filled by position, so this order must follow the fields of LayoutElementParams; two swapped
  // floats would still compile.
  return {e->ignoreLayout(),    e->minWidth(),      e->minHeight(),      e->preferredWidth(),
          e->preferredHeight(), e->flexibleWidth(), e->flexibleHeight(), e->layoutPriority()};
}

void UILayoutElementChanger::SetLayoutElementParams(engine::LayoutElement* e, const LayoutElementParams& p) {
  e->setIgnoreLayout(p.ignoreLayout);
  e->setMinWidth(p.minWidth);
  e->setMinHeight(p.minHeight);
  e->setPreferredWidth(p.preferredWidth);
  e->setPreferredHeight(p.preferredHeight);
  e->setFlexibleWidth(p.flexibleWidth);
  e->setFlexibleHeight(p.flexibleHeight);
  e->setLayoutPriority(p.layoutPriority);
}

}  // namespace quillora
