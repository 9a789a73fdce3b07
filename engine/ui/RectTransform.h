#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/UIComponents.h"

namespace engine {

enum class RectTransformAxis { Horizontal = 0, Vertical = 1 };
enum class RectTransformEdge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

// The 2D placement of a UI object inside its parent's rectangle. It sits next to the object's Transform and
// drives that Transform's local x and y (z, rotation and scale stay the Transform's own).
//   size      = parent size × (anchorMax − anchorMin) + sizeDelta
//   rect      = (−pivot × size, size), relative to the pivot
//   position  = parent anchor reference (lerp of the anchors by the pivot) + anchoredPosition
// A rectangle without a parent rectangle (a root canvas) sizes from sizeDelta alone.
class RectTransform final : public Component {
 public:
  RectTransform();
  RectTransform(const RectTransform& o);

  // The object's RectTransform, added when it has none.
  static RectTransform* Ensure(GameObject* go);
  // The object's RectTransform or null, without casting every component.
  static RectTransform* Of(const GameObject* go);

  Vector2 anchorMin() const { return anchorMin_; }
  void setAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void setAnchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void setPivot(Vector2 v);
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void setAnchoredPosition(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(Vector2 v);
  // Lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const;
  void setOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void setOffsetMax(Vector2 v);

  // In local space, relative to the pivot.
  Rect rect() const;
  // Bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  void GetWorldCorners(Vector3 corners[4]) const;

  void SetSizeWithCurrentAnchors(RectTransformAxis axis, float size);
  // Anchors both ends of the axis at the edge and places the rectangle `inset` away from it.
  void SetInsetAndSizeFromParentEdge(RectTransformEdge edge, float inset, float size);

  // The rectangle of the parent object, null when the parent has none (or there is no parent).
  RectTransform* parentRect() const;
  // Writes the placement into the Transform of this object and of every rectangle below it (after reparenting).
  void ForceUpdateRectTransforms();

  void OnEnable() override;
  void OnDisable() override;

  // Size seen by the last layout pass (UI internals: size-change notices).
  Vector2 lastLayoutSize;
  bool hasLastLayoutSize = false;
  // What the layout passes know of this rectangle (UI internals, kept by LayoutRebuilder): a pass visits only the
  // rectangles on paths from a change up to its layout root.
  struct LayoutState {
    uint64_t pathPass = 0;                         // on a changed path in that pass
    uint64_t markPass = 0;                         // marked for rebuild itself in that pass
    std::vector<Ref<RectTransform>> pathChildren;  // children on changed paths in pathPass
    uint64_t cleanEpoch = 0;                       // laid out whole by a pass of that epoch, at cleanSize
    Vector2 cleanSize;
    int memberIndex = -1;         // place among the parent group's children taking part
    bool childrenChanged = true;  // children added, removed, reordered, switched or left out since the group looked
    bool sizeQueued = false;      // waiting for a size-change notice
    bool moveQueued = false;      // its Transform was moved from outside, to be put back
    bool placed = false;          // the Transform follows this rectangle
  };
  LayoutState layout;
  // The UI roles of this object's components (UI internals; see UIComponents.h).
  detail::UIComponents& uiComponents() const {
    if (!components_) components_ = std::make_unique<detail::UIComponents>();
    return *components_;
  }

 private:
  // Writes the placement into the Transform: of this object alone, also of its children, or of the whole subtree.
  // `resized`: this rectangle's size may have changed (stretched children follow). `parentRectNow`: the parent's
  // rectangle when the caller has it.
  enum class Reach { Self, Children, Subtree };
  void Apply(Reach reach, bool resized = false, const Rect* parentRectNow = nullptr);
  Vector2 ParentSize() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  mutable Transform* cachedParentT_ = nullptr;
  mutable Ref<RectTransform> cachedParent_;
  mutable uint64_t cachedGen_ = 0;
  mutable std::unique_ptr<detail::UIComponents> components_;
};

namespace detail {
// Bumped whenever a RectTransform appears, and once per frame: parent lookups re-validate after it.
void BumpRectGeneration();
}  // namespace detail

}  // namespace engine
