#include "engine/ui/Button.h"

namespace engine {

Task<void> Button::OnClickAsync() {
  waiting_.emplace_back();
  return waiting_.back().Task();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  // Taken first: a continuation may wait for the next click at once.
  std::vector<TaskCompletionSource<void>> waiting;
  waiting.swap(waiting_);
  try {
    onClick.Invoke();
  } catch (...) {
    // Waiters still see the click that happened.
    for (auto& w : waiting) w.TrySetResult();
    throw;
  }
  for (auto& w : waiting) w.TrySetResult();
}

void Button::OnDestroy() {
  std::vector<TaskCompletionSource<void>> waiting;
  waiting.swap(waiting_);
  for (auto& w : waiting) w.TrySetCanceled();
}

}  // namespace engine
