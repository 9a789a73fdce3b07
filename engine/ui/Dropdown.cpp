/*
 * Keeps a chosen index within the option list, mirrors it in the caption, and builds the popup
 * from scratch at each opening. Show creates a blocker and a list under the root canvas; both, and
 * the rows, point back to the dropdown through owner, so their clicks end in Hide. A row click
 * goes through setValue first. The list reference doubles as the open state, so Show and Hide must
 * keep it current.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void Dropdown::Set(int v, bool send) {
  int n = static_cast<int>(options.size());
  // With three options, 7 becomes 2 and -1 becomes 0. The comparison below uses the clamped
  // result, so asking for 7 while 2 is chosen changes nothing and sends no event.
  int nv = n == 0 ? 0 : std::clamp(v, 0, n - 1);
  if (nv == value_) return;
  value_ = nv;
  // The caption is updated before the event, so listeners see the new text.
  RefreshShownValue();
  if (send) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

// Resets the value directly, so no onValueChanged is sent.
void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // The options are public and can shrink without value_ following, so the index is checked again
  // here; out of range, the caption goes blank and its image is disabled.
  const OptionData* o = value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
  if (Text* t = captionText.get()) t->setText(o ? o->text : "");
  if (Image* i = captionImage.get()) {
    i->setSprite(o ? o->image : nullptr);
    i->setEnabled(o && o->image);
  }
}

GameObject* Dropdown::listObject() const { return list_.get(); }

void Dropdown::OnPointerClick(PointerEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  if (IsExpanded())
    Hide();
  else
    Show();
}

void Dropdown::OnDisable() {
  Hide();
  Selectable::OnDisable();
}

void Dropdown::Show() {
  if (IsExpanded() || !IsActive() || !IsInteractable()) return;
  Canvas* c = nullptr;
  for (Transform* t = transform(); t && !c; t = t->parent()) c = t->gameObject()->GetComponent<Canvas>();
  if (!c) return;
  // The popup goes under the root canvas, even when the search finds a nested one first.
  c = c->rootCanvas();
  RectTransform* rootRect = RectTransform::Ensure(c->gameObject());
  RectTransform* self = RectTransform::Ensure(gameObject());

  GameObject* blocker = GameObject::Create("Blocker", c->transform());
  RectTransform* br = RectTransform::Ensure(blocker);
  br->setAnchorMin({0, 0});
  br->setAnchorMax({1, 1});
  br->setSizeDelta({0, 0});
  // Pointer raycasts return graphics, so the blocker carries an image, fully transparent, to catch
  // clicks.
  blocker->AddComponent<Image>()->setColor(Color(0, 0, 0, 0));
  blocker->AddComponent<DropdownBlocker>()->owner = this;
  blocker_ = blocker;

  // The list hangs below the dropdown, as wide as it, in canvas units of the root.
  Vector3 corners[4];
  self->GetWorldCorners(corners);
  Vector3 bl = c->transform()->InverseTransformPoint(corners[0]);
  Vector3 br3 = c->transform()->InverseTransformPoint(corners[3]);
  Rect rr = rootRect->rect();
  float rowH = self->rect().height;
  float width = br3.x - bl.x;
  GameObject* list = GameObject::Create("Dropdown List", c->transform());
  RectTransform* lr = RectTransform::Ensure(list);
  lr->setAnchorMin({0, 0});
  lr->setAnchorMax({0, 0});
  lr->setPivot({0, 1});
  lr->setSizeDelta({width, rowH * static_cast<float>(options.size())});
  // Anchored positions count from the root's bottom left corner, while the local point counts from
  // its pivot. With xMin -400 and bl.x -100, x becomes 300. The pivot {0, 1} puts the list's top
  // edge at the dropdown's bottom edge.
  lr->setAnchoredPosition({bl.x - rr.xMin(), bl.y - rr.yMin()});
  list->AddComponent<Image>()->setColor(Color::white);
  list_ = list;

  Text* style = itemText ? itemText.get() : captionText.get();
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject* row = GameObject::Create("Item " + std::to_string(i) + ": " + options[i].text, list->transform());
    RectTransform* r = RectTransform::Ensure(row);
    r->setAnchorMin({0, 1});
    r->setAnchorMax({1, 1});
    r->setPivot({0.5f, 1});
    r->setSizeDelta({0, rowH});
    // Rows hang from the list's top: at a row height of 30, row 2 sits at -60.
    r->setAnchoredPosition({0, -rowH * static_cast<float>(i)});
    row->AddComponent<Image>()->setColor(static_cast<int>(i) == value_ ? Color(0.85f, 0.85f, 0.85f, 1) : Color::white);
    auto* item = row->AddComponent<DropdownItem>();
    item->owner = this;
    item->index = static_cast<int>(i);
    GameObject* label = GameObject::Create("Item Label", row->transform());
    RectTransform* lt = RectTransform::Ensure(label);
    lt->setAnchorMin({0, 0});
    lt->setAnchorMax({1, 1});
    lt->setSizeDelta({-20, 0});
    auto* text = label->AddComponent<Text>();
    // The label takes no raycasts, so the pointer hits the row's own image.
    text->raycastTarget = false;
    text->setAlignment(TextAnchor::MiddleLeft);
    text->setColor(Color::black);
    if (style) {
      text->setFont(style->font());
      text->setFontSize(style->fontSize());
      text->setColor(style->color());
    }
    text->setText(options[i].text);
  }
}

void Dropdown::Hide() {
  if (GameObject* l = list_.get()) Object::Destroy(l);
  if (GameObject* b = blocker_.get()) Object::Destroy(b);
  // Cleared at once, so IsExpanded is false as soon as Hide returns. A second call, as from
  // OnDisable and then OnDestroy, finds nothing to destroy.
  list_ = nullptr;
  blocker_ = nullptr;
}

void DropdownItem::OnPointerClick(PointerEventData&) {
  if (Dropdown* d = owner.get()) {
    // Listeners of onValueChanged run while the list is still open. Picking the row already chosen
    // sends no event but still closes the list.
    d->setValue(index);
    d->Hide();
  }
}

void DropdownBlocker::OnPointerClick(PointerEventData&) {
  if (Dropdown* d = owner.get()) d->Hide();
}

}  // namespace engine
