#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A control that raises onClick when clicked while active and interactable.
class Button : public Selectable, public IPointerClickHandler {
 public:
  Button() = default;
  Button(const Button& o) : Selectable(o) {}

  Event<> onClick;
  // Completes at the next click; canceled when the button is destroyed first.
  Task<void> OnClickAsync();

  void OnPointerClick(PointerEventData& eventData) override;
  // A click from code (the same checks as a pointer click).
  void Press();
  void OnDestroy() override;

 private:
  std::vector<TaskCompletionSource<void>> waiting_;
};

}  // namespace engine
