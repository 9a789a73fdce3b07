#pragma once

namespace engine {

// What a UI object reports to the layout system. Sizes below 0 mean "not set" (another element or the
// default of 0 takes over); among elements on one object the highest layoutPriority wins, ties take the larger.
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // Called bottom-up before the sizes of that axis are read (children before parents).
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() = 0;
  virtual float preferredWidth() = 0;
  virtual float flexibleWidth() = 0;
  virtual float minHeight() = 0;
  virtual float preferredHeight() = 0;
  virtual float flexibleHeight() = 0;
  virtual int layoutPriority() = 0;
};

// Something that sets rectangles during the layout pass: every SetLayoutHorizontal of a pass runs before
// every SetLayoutVertical, parents before children.
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// A controller that places its children (their layout roots go up to it).
class ILayoutGroup : public virtual ILayoutController {};

// A controller that sizes its own rectangle; on one object these run before the other controllers.
class ILayoutSelfController : public virtual ILayoutController {};

// An object that a parent layout group leaves out when ignoreLayout is true.
class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

}  // namespace engine
