/*
 * Keeps layout group settings, including the axis, for portrait and landscape, so a group can turn
 * from a column into a row on a rotation. The base class finds the group and selects the record;
 * SetObjectPrams hands both to the static setter.
 */
#pragma once

#include "engine/ui/RectOffset.h"
#include "engine/ui/TextAnchor.h"
#include "src/menu/SwichableLayoutGroup.h"
#include "src/menu/UIObjectChanger.h"

namespace quillora {

// A default record is a column without spacing whose children are controlled and expanded on both
// axes but not scaled.
struct LayoutGroupParams {
  bool isVertical = true;
  engine::RectOffset padding;
  float spacing = 0;
  engine::TextAnchor childAlignment = engine::TextAnchor::UpperLeft;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
};

class OrientationLayoutGroupParamsPair : public OrientationValuePair<LayoutGroupParams> {
 public:
  using OrientationValuePair<LayoutGroupParams>::OrientationValuePair;
};

class UISwichableLayoutChanger : public UIObjectChanger<SwichableLayoutGroup, LayoutGroupParams> {
 public:
  OrientationLayoutGroupParamsPair orientationLayoutGroupParamsPair;

  // Returns a record by value, so later changes to the group do not alter a captured one.
  static LayoutGroupParams GetSwichableLayoutGroupPrams(SwichableLayoutGroup* group);
  static void SetSwichableLayoutGroupPrams(SwichableLayoutGroup* group, const LayoutGroupParams& params);
  static engine::RectOffset copyRectOffset(const engine::RectOffset& offset);

  LayoutGroupParams GetObjectPrams(SwichableLayoutGroup* g) override { return GetSwichableLayoutGroupPrams(g); }
  void SetObjectPrams(SwichableLayoutGroup* g, const LayoutGroupParams& p) override {
    SetSwichableLayoutGroupPrams(g, p);
  }
  // Returned by reference, so the base class's setters write into the stored pair.
  OrientationValuePair<LayoutGroupParams>& orientationObjectParamsPair() override {
    return orientationLayoutGroupParamsPair;
  }
};

}  // namespace quillora
