/*
 * Keeps layout element settings for portrait and landscape and applies the matching record on a
 * rotation. The base class finds the element, selects the record and calls SetObjectPrams, which
 * forwards to the static setter. The static pair needs no changer instance, so other code can
 * capture or apply a record directly.
 */
#pragma once

#include <cstdint>

#include "engine/ui/LayoutElement.h"
#include "src/menu/UIObjectChanger.h"

namespace quillora {

// The getter fills this by position: a field added or moved here needs the same change there, and
// a new one also a line in the setter.
struct LayoutElementParams {
  bool ignoreLayout = false;
  float minWidth = -1;
  float minHeight = -1;
  float preferredWidth = -1;
  float preferredHeight = -1;
  float flexibleWidth = -1;
  float flexibleHeight = -1;
  int32_t layoutPriority = 1;
};

class OrientationLayoutElementParamsPair : public OrientationValuePair<LayoutElementParams> {
 public:
  using OrientationValuePair<LayoutElementParams>::OrientationValuePair;
};

class UILayoutElementChanger : public UIObjectChanger<engine::LayoutElement, LayoutElementParams> {
 public:
  OrientationLayoutElementParamsPair orientationLayoutElementParamsPair;

  static LayoutElementParams GetLayoutElementParams(engine::LayoutElement* element);
  static void SetLayoutElementParams(engine::LayoutElement* element, const LayoutElementParams& params);

  LayoutElementParams GetObjectPrams(engine::LayoutElement* element) override {
    return GetLayoutElementParams(element);
  }
  void SetObjectPrams(engine::LayoutElement* element, const LayoutElementParams& params) override {
    SetLayoutElementParams(element, params);
  }
  OrientationValuePair<LayoutElementParams>& orientationObjectParamsPair() override {
    return orientationLayoutElementParamsPair;
  }
};

}  // namespace quillora
