/*
 * Stores fixed layout values and returns them unchanged to the layout system, so the two Calculate
 * methods have nothing to do. The size setters go through Set, which starts a rebuild only on a
 * real change.
 */
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/ILayoutElement.h"

namespace engine {

// Sizes set by hand for a parent layout group; −1 leaves a size to the object's other elements.
class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return ignoreLayout_; }
  void setIgnoreLayout(bool v);
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() override { return minWidth_; }
  void setMinWidth(float v) { Set(minWidth_, v); }
  float minHeight() override { return minHeight_; }
  void setMinHeight(float v) { Set(minHeight_, v); }
  float preferredWidth() override { return preferredWidth_; }
  void setPreferredWidth(float v) { Set(preferredWidth_, v); }
  float preferredHeight() override { return preferredHeight_; }
  void setPreferredHeight(float v) { Set(preferredHeight_, v); }
  float flexibleWidth() override { return flexibleWidth_; }
  void setFlexibleWidth(float v) { Set(flexibleWidth_, v); }
  float flexibleHeight() override { return flexibleHeight_; }
  void setFlexibleHeight(float v) { Set(flexibleHeight_, v); }
  int layoutPriority() override { return layoutPriority_; }
  void setLayoutPriority(int v);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void NoticeParent();
  // Setting an equal value costs no rebuild, so callers may set the same size every frame.
  void Set(float& field, float v) {
    if (field == v) return;
    field = v;
    SetDirty();
  }
  void SetDirty();
  bool ignoreLayout_ = false;
  // Negative means not set, while 0 is a real size that takes part.
  float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  // Above the 0 that Image reports, so sizes set here win over an Image on the same object.
  int layoutPriority_ = 1;
};

}  // namespace engine
