/*
 * Copies the settings of a layout group into a record and back. Getter and setter cover the same
 * ten settings, so one added to the record needs a line in both, or it would be lost between
 * capture and apply.
 */
#include "src/menu/UISwichableLayoutChanger.h"

namespace quillora {

// Carries over just the four edges, in the constructor's order: left, right, top, bottom.
engine::RectOffset UISwichableLayoutChanger::copyRectOffset(const engine::RectOffset& o) {
  return engine::RectOffset(o.left, o.right, o.top, o.bottom);
}

LayoutGroupParams UISwichableLayoutChanger::GetSwichableLayoutGroupPrams(SwichableLayoutGroup* g) {
  LayoutGroupParams p;
  p.isVertical = g->isVertical();
  p.padding = copyRectOffset(g->padding());
  p.spacing = g->spacing();
  p.childAlignment = g->childAlignment();
  p.childControlWidth = g->childControlWidth();
  p.childControlHeight = g->childControlHeight();
  p.childScaleWidth = g->childScaleWidth();
  p.childScaleHeight = g->childScaleHeight();
  p.childForceExpandWidth = g->childForceExpandWidth();
  p.childForceExpandHeight = g->childForceExpandHeight();
  return p;
}

void UISwichableLayoutChanger::SetSwichableLayoutGroupPrams(SwichableLayoutGroup* g, const LayoutGroupParams& p) {
  // Set ahead of the padding, so the new axis is already in place when the layout is marked.
  g->setIsVertical(p.isVertical);
  // Assigning the padding marks the layout for rebuilding, so a record that only flips the axis still re-lays.
  g->setPadding(copyRectOffset(p.padding));
  g->setSpacing(p.spacing);
  g->setChildAlignment(p.childAlignment);
  g->setChildControlWidth(p.childControlWidth);
  g->setChildControlHeight(p.childControlHeight);
  g->setChildScaleWidth(p.childScaleWidth);
  g->setChildScaleHeight(p.childScaleHeight);
  g->setChildForceExpandWidth(p.childForceExpandWidth);
  g->setChildForceExpandHeight(p.childForceExpandHeight);
}

}  // namespace quillora
