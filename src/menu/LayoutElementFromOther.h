/*
 * Forwards the layout input steps and the size queries to the referenced text, which does the
 * measuring; this object holds just the reference and its own priority.
 */
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/Text.h"

namespace quillora {

// A layout element that borrows its sizes from a text elsewhere.
class LayoutElementFromOther : public engine::Behaviour, public engine::ILayoutElement {
 public:
  engine::Ref<engine::Text> layoutElement;
  // Answers for this element in place of the text's own priority, which is not consulted.
  int32_t priority = 0;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  float minWidth() override;
  float preferredWidth() override;
  float flexibleWidth() override;
  float minHeight() override;
  float preferredHeight() override;
  float flexibleHeight() override;
  int layoutPriority() override { return priority; }
};

}  // namespace quillora
