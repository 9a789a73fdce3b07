#pragma once

#include <utility>

#include "engine/core/Event.h"

namespace ZanthMerlis {

// Watches one quantity and raises OnStateChanged only when a reported value differs from the last one.
template <class T>
class StateChangeInvoker {
 public:
  // Raises nothing.
  explicit StateChangeInvoker(T initialState) : lastState_(std::move(initialState)) {}

  // The new state is stored before the event, so a subscriber that reports the same value again raises
  // nothing and one that reads lastState() sees the new value. A subscriber's exception reaches the caller.
  void TryInvoke(T currentSate) {
    if (lastState_ == currentSate) return;
    lastState_ = currentSate;
    onStateChanged_.Invoke(std::move(currentSate));
  }

  const T& lastState() const { return lastState_; }
  engine::Event<T>& OnStateChanged() { return onStateChanged_; }

 private:
  T lastState_;
  engine::Event<T> onStateChanged_;
};

}  // namespace ZanthMerlis
