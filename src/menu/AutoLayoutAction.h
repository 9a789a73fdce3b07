#pragma once

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/ui/ILayoutElement.h"

namespace quillora {

// Runs one-shot actions inside the UI layout pass: set during a frame, they run in that frame's layout passes
// and are dropped at its end.
class AutoLayoutAction : public engine::Behaviour, public engine::ILayoutController {
 public:
  const std::function<void()>& onSetLayoutHorizontal() const { return _onSetLayoutHorizontal; }
  void setOnSetLayoutHorizontal(std::function<void()> a);
  const std::function<void()>& onSetLayoutVertical() const { return _onSetLayoutVertical; }
  void setOnSetLayoutVertical(std::function<void()> a);

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void Update() override;

 private:
  void MarkDirty();
  std::function<void()> _onSetLayoutHorizontal;
  std::function<void()> _onSetLayoutVertical;
};

}  // namespace quillora
