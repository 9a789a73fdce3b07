#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/Text.h"

namespace kalven {

// A layout element that asks for exactly a text's preferred size and never flexes.
class AsPreferred : public engine::Behaviour, public engine::ILayoutElement {
 public:
  engine::Ref<engine::Text> text;
  int priority = 2;

  // Set-up step (scene building only): the text of its own object.
  void Reset() { text = GetComponent<engine::Text>(); }

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  // Without a text the sizes read as not set (−1).
  float minWidth() override { return preferredWidth(); }
  float preferredWidth() override { return text ? text->preferredWidth() : -1; }
  float flexibleWidth() override { return -1; }
  float minHeight() override { return preferredHeight(); }
  float preferredHeight() override { return text ? text->preferredHeight() : -1; }
  float flexibleHeight() override { return -1; }
  int layoutPriority() override { return priority; }
};

}  // namespace kalven
