/*
 * Computes a grid's sizes and places its children in equal cells. The horizontal calculation must
 * come first, since its base call precedes the use of rectChildren_, and the vertical one reads
 * the group's width when the constraint is Flexible. SetCellsAlongAxis then runs once per axis:
 * the first pass sizes the children, the second positions them on both axes.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Rounds up for positive b: 7 children in lines of 3 give (7 + 2) / 3 = 3 lines.
int CeilDiv(int a, int b) { return b <= 0 ? a : (a + b - 1) / b; }
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  int count = static_cast<int>(rectChildren_.size());
  int minColumns, preferredColumns;
  if (constraint_ == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = constraintCount_;
  } else if (constraint_ == Constraint::FixedRowCount) {
    minColumns = preferredColumns = CeilDiv(count, constraintCount_);
  } else {
    minColumns = 1;
    // Aims at a square: 10 children give ceil(3.16) = 4 columns.
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
  }
  float h = static_cast<float>(padding().horizontal());
  // A line of n cells has n - 1 gaps, so one spacing is taken off: 3 columns of 100 with spacing
  // 10 need 330 - 10 = 320 plus padding. The -1 leaves the flexible size unset.
  SetLayoutInputForAxis(h + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                        h + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  int count = static_cast<int>(rectChildren_.size());
  int minRows;
  if (constraint_ == Constraint::FixedColumnCount) {
    minRows = CeilDiv(count, constraintCount_);
  } else if (constraint_ == Constraint::FixedRowCount) {
    minRows = constraintCount_;
  } else {
    float width = rectTransform()->rect().width;
    // Spacing is added to the width because the last cell has no gap after it: width 320 without
    // padding, cells of 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps rounding from
    // losing a column that fits exactly.
    int cellCountX = std::max(1, static_cast<int>(std::floor((width - padding().horizontal() + spacing_.x + 0.001f) /
                                                             (cellSize_.x + spacing_.x))));
    minRows = CeilDiv(count, cellCountX);
  }
  float minSpace = padding().vertical() + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  int count = static_cast<int>(rectChildren_.size());
  if (axis == 0) {
    // Sizes only; positions come with the vertical step, once both sizes are known.
    for (RectTransform* r : rectChildren_) {
      r->setAnchorMin({0, 1});
      r->setAnchorMax({0, 1});
      r->setSizeDelta(cellSize_);
    }
    return;
  }
  Rect rr = rectTransform()->rect();
  float width = rr.width, height = rr.height;
  int cellCountX = 1, cellCountY = 1;
  if (constraint_ == Constraint::FixedColumnCount) {
    cellCountX = constraintCount_;
    if (count > cellCountX) cellCountY = CeilDiv(count, cellCountX);
  } else if (constraint_ == Constraint::FixedRowCount) {
    cellCountY = constraintCount_;
    if (count > cellCountY) cellCountX = CeilDiv(count, cellCountY);
  } else {
    cellCountX = cellSize_.x + spacing_.x <= 0
                     ? INT_MAX
                     : std::max(1, static_cast<int>(std::floor((width - padding().horizontal() + spacing_.x + 0.001f) /
                                                               (cellSize_.x + spacing_.x))));
    cellCountY = cellSize_.y + spacing_.y <= 0
                     ? INT_MAX
                     : std::max(1, static_cast<int>(std::floor((height - padding().vertical() + spacing_.y + 0.001f) /
                                                               (cellSize_.y + spacing_.y))));
  }
  // The corner's value packs two flags: LowerRight is 3, so both the remainder and the quotient
  // are 1, and both axes are mirrored.
  int cornerX = static_cast<int>(startCorner_) % 2;
  int cornerY = static_cast<int>(startCorner_) / 2;
  int cellsPerMainAxis, actualX, actualY;
  // Keeps the upper bound of the clamps at 1 or more for an empty group; std::clamp needs its low
  // bound not above its high one.
  int maxCount = std::max(1, count);
  if (startAxis_ == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // Counts the columns in use, not those that would fit, so that alignment works on the occupied
    // block: 3 children with room for 5 columns give 3.
    actualX = std::clamp(cellCountX, 1, maxCount);
    actualY = std::clamp(cellCountY, 1, std::max(1, CeilDiv(count, cellsPerMainAxis)));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, maxCount);
    actualX = std::clamp(cellCountX, 1, std::max(1, CeilDiv(count, cellsPerMainAxis)));
  }
  Vector2 required{actualX * cellSize_.x + (actualX - 1) * spacing_.x,
                   actualY * cellSize_.y + (actualY - 1) * spacing_.y};
  Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  for (int i = 0; i < count; ++i) {
    int px, py;
    if (startAxis_ == Axis::Horizontal) {
      px = i % cellsPerMainAxis;
      py = i / cellsPerMainAxis;
    } else {
      px = i / cellsPerMainAxis;
      py = i % cellsPerMainAxis;
    }
    // Mirrors the index within the occupied block: with 3 columns, 0 becomes 2 and 2 becomes 0.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    SetChildAlongAxis(rectChildren_[i], 0, start.x + (cellSize_.x + spacing_.x) * px, cellSize_.x);
    SetChildAlongAxis(rectChildren_[i], 1, start.y + (cellSize_.y + spacing_.y) * py, cellSize_.y);
  }
}

}  // namespace engine
