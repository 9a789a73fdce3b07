#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class RectTransform;

// Queues layout roots and rebuilds them in the UI layout step of the frame: for every queued root (parents
// first) the horizontal inputs are gathered bottom-up and every SetLayoutHorizontal runs top-down; then the
// same for the vertical axis.
//
// A pass visits only what changed: every mark, size change and change of a group's children records the path
// from the rectangle up through its parents, and a pass goes down those paths alone. A subtree off every path
// that kept its size keeps its last layout.
class LayoutRebuilder {
 public:
  // Queues the layout root of `rect`: the topmost ancestor reached through enabled layout groups, or the rect
  // itself when it has a live layout controller. A rect with neither (and no group above) queues nothing.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Rebuilds that root now, whole.
  static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
  // Rebuilds every queued root (the layout hook runs it).
  static void RebuildPending();
  // The next pass lays out every queued root whole (a canvas scale changed: text measures anew).
  static void ForgetCleanLayouts();
  static size_t pendingCount();
  static void Clear();

  // --- UI internals: what rectangles and groups report, and what groups ask.
  // Follows reparenting and sibling moves (called by every RectTransform constructor; once is enough).
  static void Install();
  // The rectangle's size may have changed: compared with the last pass's at the next one (a change queues its
  // layout), and a running pass visits it.
  static void NoticeResize(RectTransform* rect);
  // A child of `parent` came, went, moved or was switched; its group lays its children out anew.
  static void NoticeChildrenChanged(RectTransform* parent);
  // Puts back the Transforms of rectangles that were moved directly since the last pass (the rectangle places
  // its object).
  static void RestorePlacements();
  // Size-change notices of the rectangles resized since the last pass (before the rebuild), and the sizes the
  // rebuild left as seen (after it).
  static void NoticeSizeChanges();
  static void RecordSizes();
  // Whether a running pass must treat everything below as changed (a whole rebuild, a new epoch).
  static bool rebuildingWhole();
  // The running pass (or the next one between passes): what marks and paths are kept for.
  static uint64_t currentPass();
  // Counts the runs of the layout steps (passes and whole rebuilds): what one run read is not the next one's.
  static uint64_t currentRun();
  // Epoch of clean layouts: a new one (canvas scale) invalidates every remembered layout.
  static uint64_t epoch();
};

}  // namespace engine
