#pragma once

#include <string>

#include "engine/core/Core.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace bench_ui {

inline engine::RectTransform* Node(const std::string& name, engine::Transform* parent) {
  return engine::RectTransform::Ensure(engine::GameObject::Create(name, parent));
}

// One row of a model list: a dark panel laid out across, 96 high, with a thumbnail and a name that takes the width
// left; the caller adds what follows the name. The name's label.
inline engine::Text* AddListRow(engine::Transform* list, const std::string& name) {
  using namespace engine;
  RectTransform* row = Node("Row", list);
  row->gameObject()->AddComponent<Image>()->setColor(Color(0.1f, 0.1f, 0.1f, 0.8f));
  auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->setPadding(RectOffset(12, 12, 8, 8));
  h->setSpacing(10);
  h->setChildForceExpandWidth(false);
  row->gameObject()->AddComponent<LayoutElement>()->setPreferredHeight(96);
  RectTransform* icon = Node("Thumbnail", row->transform());
  icon->gameObject()->AddComponent<Image>()->setColor(Color::red);
  icon->gameObject()->AddComponent<LayoutElement>()->setPreferredWidth(80);
  RectTransform* label = Node("Name", row->transform());
  auto* t = label->gameObject()->AddComponent<Text>();
  t->setFontSize(32);
  t->setText(name);
  label->gameObject()->AddComponent<LayoutElement>()->setFlexibleWidth(1);
  return t;
}

}  // namespace bench_ui
