/*
 * Holds the settings of a grid whose cells ignore the children's own sizes. Setters go through
 * SetProperty, and the two layout passes share SetCellsAlongAxis. The horizontal pass must precede
 * the vertical one, which does the positioning.
 */
#pragma once

#include "engine/ui/LayoutGroup.h"

namespace engine {

// Children in cells of one size, filled row by row (or column by column) from a start corner.
class GridLayoutGroup : public LayoutGroup {
 public:
  // The values matter: the layout code takes value % 2 as right and value / 2 as lower, so new or
  // reordered entries would break it.
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner() const { return startCorner_; }
  void setStartCorner(Corner v) { SetProperty(startCorner_, v); }
  Axis startAxis() const { return startAxis_; }
  void setStartAxis(Axis v) { SetProperty(startAxis_, v); }
  Vector2 cellSize() const { return cellSize_; }
  void setCellSize(Vector2 v) { SetProperty(cellSize_, v); }
  Vector2 spacing() const { return spacing_; }
  void setSpacing(Vector2 v) { SetProperty(spacing_, v); }
  Constraint constraint() const { return constraint_; }
  void setConstraint(Constraint v) { SetProperty(constraint_, v); }
  // At least 1.
  int constraintCount() const { return constraintCount_; }
  // Values below 1 are raised to 1, since the layout code divides by this count.
  void setConstraintCount(int v) { SetProperty(constraintCount_, v < 1 ? 1 : v); }

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
  void SetLayoutVertical() override { SetCellsAlongAxis(1); }

 private:
  void SetCellsAlongAxis(int axis);
  Corner startCorner_ = Corner::UpperLeft;
  Axis startAxis_ = Axis::Horizontal;
  Vector2 cellSize_{100, 100};
  Vector2 spacing_{};
  Constraint constraint_ = Constraint::Flexible;
  int constraintCount_ = 2;
};

}  // namespace engine
