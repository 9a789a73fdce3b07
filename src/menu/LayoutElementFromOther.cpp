#include "src/menu/LayoutElementFromOther.h"

namespace quillora {

// Without a text to borrow from, every size reads as not set (−1): the layout pass must not fail on it.
void LayoutElementFromOther::CalculateLayoutInputHorizontal() {
  if (engine::Text* t = layoutElement.get()) t->CalculateLayoutInputHorizontal();
}
void LayoutElementFromOther::CalculateLayoutInputVertical() {
  if (engine::Text* t = layoutElement.get()) t->CalculateLayoutInputVertical();
}
float LayoutElementFromOther::minWidth() { return layoutElement ? layoutElement->minWidth() : -1; }
float LayoutElementFromOther::preferredWidth() { return layoutElement ? layoutElement->preferredWidth() : -1; }
float LayoutElementFromOther::flexibleWidth() { return layoutElement ? layoutElement->flexibleWidth() : -1; }
float LayoutElementFromOther::minHeight() { return layoutElement ? layoutElement->minHeight() : -1; }
float LayoutElementFromOther::preferredHeight() { return layoutElement ? layoutElement->preferredHeight() : -1; }
float LayoutElementFromOther::flexibleHeight() { return layoutElement ? layoutElement->flexibleHeight() : -1; }

}  // namespace quillora
