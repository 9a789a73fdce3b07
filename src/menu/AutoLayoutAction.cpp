/*
 * Holds one action per layout axis. Setting one requests a rebuild, the layout pass calls it
 * through SetLayoutHorizontal or SetLayoutVertical, and a task started by Update clears both at
 * the end of the frame.
 */
#include "src/menu/AutoLayoutAction.h"

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/tasks/Awaitables.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace quillora {

namespace {
engine::Task<void> ClearAtEndOfFrame(engine::Ref<AutoLayoutAction> self) {
  co_await engine::WaitForEndOfFrame();
  // The component can be destroyed during the wait, so the reference is tested again before use.
  if (!self) co_return;
  self->setOnSetLayoutHorizontal(nullptr);
  self->setOnSetLayoutVertical(nullptr);
}
}  // namespace

// The layout pass only visits dirty layouts: a new action asks for one.
void AutoLayoutAction::MarkDirty() {
  if (auto* rect = gameObject()->GetComponent<engine::RectTransform>())
    engine::LayoutRebuilder::MarkLayoutForRebuild(rect);
}

void AutoLayoutAction::setOnSetLayoutHorizontal(std::function<void()> a) {
  _onSetLayoutHorizontal = std::move(a);
  // Only a real action asks for a rebuild. The null that clears it at the end of the frame must
  // not, or clearing would itself dirty the layout.
  if (_onSetLayoutHorizontal) MarkDirty();
}

void AutoLayoutAction::setOnSetLayoutVertical(std::function<void()> a) {
  _onSetLayoutVertical = std::move(a);
  if (_onSetLayoutVertical) MarkDirty();
}

void AutoLayoutAction::SetLayoutHorizontal() {
  if (_onSetLayoutHorizontal) _onSetLayoutHorizontal();
}

void AutoLayoutAction::SetLayoutVertical() {
  if (_onSetLayoutVertical) _onSetLayoutVertical();
}

// Started anew on each update, so an action set later in the same frame is dropped at its end too.
void AutoLayoutAction::Update() { engine::Forget(ClearAtEndOfFrame(engine::Ref<AutoLayoutAction>(this))); }

}  // namespace quillora
