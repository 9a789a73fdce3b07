#pragma once

#include <cstddef>

namespace engine {

class RectTransform;

// Queues layout roots and rebuilds them in the UI layout step of the frame: for every queued root (parents
// first) the horizontal inputs are gathered bottom-up and every SetLayoutHorizontal runs top-down; then the
// same for the vertical axis.
class LayoutRebuilder {
 public:
  // Queues the layout root of `rect`: the topmost ancestor reached through enabled layout groups, or the rect
  // itself when it has a live layout controller. A rect with neither (and no group above) queues nothing.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Rebuilds that root now.
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
  // Rebuilds every queued root (the layout hook runs it).
  static void RebuildPending();
  static size_t pendingCount();
  static void Clear();
};

}  // namespace engine
