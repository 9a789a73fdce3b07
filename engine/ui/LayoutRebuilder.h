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
  // Rebuilds every queued root (the layout hook runs it). Subtrees that no marked change reached and that kept their
  // size keep their last layout.
  static void RebuildPending();
  // The next pass lays out every queued root whole (a canvas scale changed: text measures anew).
  static void ForgetCleanLayouts();
  static size_t pendingCount();
  static void Clear();
};

}  // namespace engine
