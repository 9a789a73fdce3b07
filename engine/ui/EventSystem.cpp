/*
 * Turns each frame's touches into press, move and release steps that call handler interfaces on
 * scene objects. Update keeps one PointerEventData per finger id and passes it through
 * ProcessPress, ProcessMove and ProcessRelease, which share its press target, drag target and
 * click eligibility. Enabled systems register in a static list whose last entry is the current
 * one.
 */
#include "engine/ui/EventSystem.h"

#include <vector>

#include "engine/platform/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> list;
  return list;
}
}  // namespace

// Disabling the newest system hands the role back to the one enabled before it.
EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

EventSystem::~EventSystem() { std::erase(Systems(), this); }

void EventSystem::OnEnable() {
  UISystem::Install();
  Systems().push_back(this);
}

void EventSystem::OnDisable() {
  auto& l = Systems();
  std::erase(l, this);
  pointers_.clear();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  if (selecting_) return;  // a select handler selecting again would recurse
  if (selected_.get() == go) return;
  selecting_ = true;
  GameObject* previous = selected_.get();
  // Stored before the handlers run, so OnDeselect already sees the new selection. It is checked
  // again before OnSelect because the deselect handler runs in between.
  selected_ = go;
  if (previous) Execute<IDeselectHandler>(previous, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (go && selected_.get() == go) Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
  selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  // A tracked pointer answers from its latest stored raycast; an id not tracked yet is looked up
  // among the current touches and raycast now.
  auto it = pointers_.find(pointerId);
  if (it != pointers_.end()) return it->second->pointerCurrentRaycast.get() != nullptr;
  for (const Touch& t : Input::touches())
    if (t.fingerId == pointerId) return RaycastTop(t.position) != nullptr;
  return false;
}

GameObject* EventSystem::RaycastTop(Vector2 position) const {
  std::vector<Graphic*> hits = UISystem::RaycastAll(position);
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

void EventSystem::Update() {
  // Copy: handlers may run frames of their own logic that read input again.
  std::vector<Touch> touches = Input::touches();
  for (const Touch& t : touches) {
    auto& slot = pointers_[t.fingerId];
    // A touch first seen after its Began phase gets a slot without a press, so it can neither
    // click nor drag.
    if (!slot || t.phase == TouchPhase::Began) {
      // Began on an id that still holds a press ends the old press as canceled: it gets its up
      // event but no click.
      if (slot && slot->pointerPress) ProcessRelease(*slot, true);
      slot = std::make_unique<PointerEventData>();
      slot->pointerId = t.fingerId;
      slot->position = t.position;
      if (t.phase == TouchPhase::Began) ProcessPress(*slot);
    }
    PointerEventData& p = *slot;
    if (t.phase != TouchPhase::Began) {
      p.delta = t.position - p.position;
      p.position = t.position;
      ProcessMove(p);
    }
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      ProcessRelease(p, t.phase == TouchPhase::Canceled);
      // p refers to the object this entry owns, so the erase must come after its last use.
      pointers_.erase(t.fingerId);
    }
  }
  if (GameObject* sel = selected_.get())
    Execute<IUpdateSelectedHandler>(sel, [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
}

void EventSystem::ProcessPress(PointerEventData& p) {
  GameObject* over = RaycastTop(p.position);
  p.pointerCurrentRaycast = over;
  p.pointerPressRaycast = over;
  p.pressPosition = p.position;
  p.delta = {};
  p.eligibleForClick = true;
  p.dragging = false;
  p.useDragThreshold = true;
  // Pressing elsewhere than the selected object deselects it.
  if (GetEventHandler<ISelectHandler>(over) != selected_.get()) SetSelectedGameObject(nullptr);
  GameObject* pressed =
      ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
  // Without a down handler, the nearest click handler becomes the press target, so click-only
  // controls can still be clicked.
  if (!pressed) pressed = GetEventHandler<IPointerClickHandler>(over);
  p.pointerPress = pressed;
  p.rawPointerPress = over;
  p.clickCount = 1;
  GameObject* drag = GetEventHandler<IDragHandler>(over);
  // Set before the handler is called, which may clear useDragThreshold to let the drag begin at
  // the first movement.
  p.pointerDrag = drag;
  if (drag)
    Execute<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::ProcessMove(PointerEventData& p) {
  p.pointerCurrentRaycast = RaycastTop(p.position);
  GameObject* drag = p.pointerDrag.get();
  if (!drag) return;
  bool moved = p.delta.x != 0 || p.delta.y != 0;
  if (!p.dragging && moved) {
    float threshold = p.useDragThreshold ? static_cast<float>(pixelDragThreshold) : 0.0f;
    // Measures total travel since the press, not this frame's step. With a threshold of 10, an
    // offset of (6, 8) gives 100 >= 100 and begins the drag.
    if ((p.position - p.pressPosition).sqrMagnitude() >= threshold * threshold) {
      Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
      p.dragging = true;
      // A drag taken by another object ends the press without a click.
      if (GameObject* press = p.pointerPress.get(); press && press != drag) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
      }
    }
  }
  // Also reached in the call that began the drag, so OnBeginDrag is followed at once by OnDrag.
  // pointerDrag is read again because the handlers above received p and may have changed it.
  if (p.dragging && moved && p.pointerDrag)
    Execute<IDragHandler>(p.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::ProcessRelease(PointerEventData& p, bool canceled) {
  GameObject* over = RaycastTop(p.position);
  p.pointerCurrentRaycast = over;
  if (GameObject* press = p.pointerPress.get()) {
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    // A click needs the nearest click handler under the release point to be the press target
    // itself. pointerPress is tested again since OnPointerUp may have cleared it.
    GameObject* clickTarget = GetEventHandler<IPointerClickHandler>(over);
    if (!canceled && p.eligibleForClick && clickTarget == press && p.pointerPress)
      Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
  }
  if (p.dragging && p.pointerDrag)
    Execute<IEndDragHandler>(p.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
  // Cleared last, so the up, click and end-drag handlers can still read the press and drag state.
  p.pointerPress = nullptr;
  p.rawPointerPress = nullptr;
  p.pointerDrag = nullptr;
  p.dragging = false;
  p.eligibleForClick = false;
}

}  // namespace engine
