#pragma once

#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

class Canvas;
class Graphic;

// The UI's part of the frame: the layout step (canvas sizes and scalers, rectangles, pending layouts) and the
// drawing after the cameras. Installed by the first enabled canvas; the hooks stay for the process.
class UISystem {
 public:
  static void Install();
  static void LayoutPass();
  static void RenderPass();
  // Graphics under the screen point that take pointers, topmost first (canvases by sort order, then the
  // later sibling over the earlier).
  static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
  // Draws issued by the last RenderPass (benchmarks, tests).
  static int lastDrawCallCount();
  // Canvases drawn on their own (root canvases, nested ones with overrideSorting), in draw order.
  static std::vector<Canvas*> DrawRoots();
  // Sets a root canvas's scale and rectangle to its target now (done by every layout step).
  static void SizeRootCanvas(Canvas* canvas);
};

}  // namespace engine
