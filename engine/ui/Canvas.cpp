/*
 * Keeps the list of enabled canvases and works out a canvas's place in the tree and the size of
 * its target. OnEnable adds to the list, OnDisable and the destructor remove from it. Root sizing
 * and layout passes are handed to UISystem.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> list;
  return list;
}
uint64_t gCanvasCounter = 0;
}  // namespace

Canvas::Canvas() : creationIndex_(++gCanvasCounter) {}
// A copy takes a fresh creationIndex_, so it never ties with its source, and it enters the list
// only through OnEnable.
Canvas::Canvas(const Canvas& o)
    : Behaviour(o),
      renderMode(o.renderMode),
      worldCamera(o.worldCamera),
      targetTexture(o.targetTexture),
      sortingOrder(o.sortingOrder),
      overrideSorting(o.overrideSorting),
      referencePixelsPerUnit(o.referencePixelsPerUnit),
      scaleFactor_(o.scaleFactor_),
      creationIndex_(++gCanvasCounter) {}

Canvas::~Canvas() {
  auto& l = Enabled();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void Canvas::setScaleFactor(float s) { scaleFactor_ = s; }

const std::vector<Canvas*>& Canvas::enabledCanvases() { return Enabled(); }

void Canvas::OnEnable() {
  UISystem::Install();
  RectTransform::Ensure(gameObject());
  auto& l = Enabled();
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
  if (isRootCanvas()) UISystem::SizeRootCanvas(this);
}

void Canvas::OnDisable() {
  auto& l = Enabled();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// Disabled canvases above do not count, so a nested canvas becomes a root while those over it are
// off.
bool Canvas::isRootCanvas() const {
  for (Transform* t = transform()->parent(); t; t = t->parent())
    for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
      if (c->isActiveAndEnabled()) return false;
  return true;
}

// The walk goes on to the top and the last live match wins: with A over B over C and A disabled, C
// gets B.
Canvas* Canvas::rootCanvas() const {
  Canvas* found = const_cast<Canvas*>(this);
  for (Transform* t = transform()->parent(); t; t = t->parent())
    for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
      if (c->isActiveAndEnabled()) found = c;
  return found;
}

// The canvas's own texture wins over the camera's target, and the screen is the fallback.
Vector2 Canvas::renderSize() const {
  std::shared_ptr<RenderTexture> target = targetTexture;
  if (!target && renderMode == RenderMode::ScreenSpaceCamera && worldCamera) target = worldCamera->targetTexture();
  if (target) return {static_cast<float>(target->width()), static_cast<float>(target->height())};
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

void Canvas::ForceUpdateCanvases() { UISystem::LayoutPass(); }

}  // namespace engine
