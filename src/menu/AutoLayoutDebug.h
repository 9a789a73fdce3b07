#pragma once

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/ILayoutElement.h"
#include "engine/ui/Text.h"

namespace quillora {

// A layout probe: reports a text's layout values and runs a one-shot callback at the horizontal layout passes
// of the frame in which it was set.
class AutoLayoutDebug : public engine::Behaviour, public engine::ILayoutElement, public engine::ILayoutController {
 public:
  engine::Ref<engine::Text> text;

  const std::function<void()>& action() const { return action_; }
  void setAction(std::function<void()> a) { action_ = std::move(a); }

  template <class T>
  static T DebugReturn(T value, const std::string& /*tag*/, bool /*show*/) {
    return value;
  }

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() override;
  float preferredWidth() override;
  float flexibleWidth() override;
  float minHeight() override;
  float preferredHeight() override;
  float flexibleHeight() override;
  int layoutPriority() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override {}

  // Set-up step (scene building only): the text of its own object.
  void Reset();
  void Awake() override { action_ = nullptr; }
  void LateUpdate() override;

 private:
  std::function<void()> action_;
};

}  // namespace quillora
