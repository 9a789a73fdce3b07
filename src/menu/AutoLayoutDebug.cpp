/*
 * Stands in for a Text in the layout: the size getters read the text's value and return it through
 * DebugReturn, labelled with its name. Separately, an action can run in the horizontal layout
 * pass, and a task started by LateUpdate drops it at the end of the frame.
 */
#include "src/menu/AutoLayoutDebug.h"

#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"

namespace quillora {

namespace {

// Sizes of the probed text; not set (−1) without one, so the layout pass never fails on it.
template <class F>
float Read(const engine::Ref<engine::Text>& t, F f) {
  engine::Text* text = t.get();
  return text ? f(*text) : -1.0f;
}

engine::Task<void> ClearAtEndOfFrame(engine::Ref<AutoLayoutDebug> self) {
  co_await engine::WaitForEndOfFrame();
  // The component may be gone by the end of the frame; then there is no action left to clear.
  if (AutoLayoutDebug* d = self.get()) d->setAction(nullptr);
}

}  // namespace

float AutoLayoutDebug::minWidth() {
  return DebugReturn(Read(text, [](engine::Text& t) { return t.minWidth(); }), "minWidth", true);
}
float AutoLayoutDebug::preferredWidth() {
  return DebugReturn(Read(text, [](engine::Text& t) { return t.preferredWidth(); }), "preferredWidth", true);
}
float AutoLayoutDebug::flexibleWidth() {
  return DebugReturn(Read(text, [](engine::Text& t) { return t.flexibleWidth(); }), "flexibleWidth", true);
}
float AutoLayoutDebug::minHeight() {
  return DebugReturn(Read(text, [](engine::Text& t) { return t.minHeight(); }), "minHeight", true);
}
float AutoLayoutDebug::preferredHeight() {
  return DebugReturn(Read(text, [](engine::Text& t) { return t.preferredHeight(); }), "preferredHeight", true);
}
float AutoLayoutDebug::flexibleHeight() {
  return DebugReturn(Read(text, [](engine::Text& t) { return t.flexibleHeight(); }), "flexibleHeight", true);
}
// Doesn't go through Read, whose fallback is a float -1: without a text the priority is 0.
int AutoLayoutDebug::layoutPriority() {
  engine::Text* t = text.get();
  return DebugReturn(t ? t->layoutPriority() : 0, "layoutPriority", true);
}

void AutoLayoutDebug::SetLayoutHorizontal() {
  // The action is not cleared here, so it runs again if the layout pass visits this object more
  // than once in a frame.
  if (action_) action_();
}

// Takes the Text on this same object, replacing any earlier choice. If there is none, the getters
// use their fallback values.
void AutoLayoutDebug::Reset() { text = GetComponent<engine::Text>(); }

void AutoLayoutDebug::LateUpdate() { engine::Forget(ClearAtEndOfFrame(engine::Ref<AutoLayoutDebug>(this))); }

}  // namespace quillora
