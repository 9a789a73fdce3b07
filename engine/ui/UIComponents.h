#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Canvas;
class CanvasGroup;
class Component;
class GameObject;
class Graphic;
class ILayoutController;
class ILayoutElement;
class ILayoutIgnorer;
class LayoutGroup;
class RectMask2D;

namespace detail {

// The UI roles of an object's components, sorted once and kept until its component list changes: layout and
// drawing ask for them every frame and would otherwise cast every component each time.
struct UIComponents {
  std::vector<std::pair<const Component*, uint64_t>> key;
  std::vector<std::pair<Component*, ILayoutElement*>> elements;
  std::vector<std::pair<Component*, ILayoutController*>> controllers;
  std::vector<std::pair<Component*, ILayoutIgnorer*>> ignorers;
  std::vector<Component*> groups;  // ILayoutGroup
  std::vector<LayoutGroup*> layoutGroups;
  std::vector<Graphic*> graphics;
  std::vector<CanvasGroup*> canvasGroups;
  std::vector<RectMask2D*> masks;
  std::vector<Canvas*> canvases;
  // A layout element other than the toolkit's own (whose sizes change only with a mark for rebuild).
  bool foreignElements = false;
};

// Objects with a RectTransform keep theirs there; others get a fresh one in `scratch`.
const UIComponents& ComponentsOf(const GameObject* go, UIComponents& scratch);

}  // namespace detail
}  // namespace engine
