#pragma once

#include <functional>

namespace engine {

class ILayoutElement;
class RectTransform;
class Component;

// Reads the layout sizes of a rectangle from every live ILayoutElement on its object.
class LayoutUtility {
 public:
  static float GetMinSize(RectTransform* rect, int axis);
  // Never below the minimum size.
  static float GetPreferredSize(RectTransform* rect, int axis);
  static float GetFlexibleSize(RectTransform* rect, int axis);
  static float GetMinWidth(RectTransform* rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(RectTransform* rect) { return GetPreferredSize(rect, 0); }
  static float GetFlexibleWidth(RectTransform* rect) { return GetFlexibleSize(rect, 0); }
  static float GetMinHeight(RectTransform* rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(RectTransform* rect) { return GetPreferredSize(rect, 1); }
  static float GetFlexibleHeight(RectTransform* rect) { return GetFlexibleSize(rect, 1); }
  // The value of the winning element (highest priority, then largest value); `defaultValue` when none sets it.
  static float GetLayoutProperty(RectTransform* rect, const std::function<float(ILayoutElement&)>& property,
                                 float defaultValue, ILayoutElement** source = nullptr);

  // Enabled behaviour on an active object, or a plain component (UI internals).
  static bool IsLive(const Component* c);
};

}  // namespace engine
