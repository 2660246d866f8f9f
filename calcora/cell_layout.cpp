// Cell control placement: the controls cells hold are siblings of the grid, so
// nothing moves them when the grid scrolls or resizes; LayoutObjects keeps them
// over their cells and hides those of cells out of the scrollable view.
//
// Sections:
//   1. LayoutObjects — visits the indexed cells (those that hold controls) column by
//      column, the order in which rows and columns grow; a pass costs nothing when
//      no cell holds a control.
//   2. Placement — a check box or button hangs from the cell's top-left corner; a
//      spin edit or combo box stands on its bottom edge, growing its row or column.
//
// Call flow: Resized / ColWidthsChanged / RowHeightsChanged / TopLeftChanged, the row
// and column moves, Make… and the bitmaps → LayoutObjects → PlaceCellControls →
// PlaceControl (growing a row or column runs LayoutObjects again from the start; the
// nested pass finds them large enough, so the end result is that of one pass).
#include <QMoveEvent>
#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/cell_controls_detail.h"

namespace calcora {

namespace {

// The first position, column by column, whose store index lies past a store of
// `size` records (a store not yet grown with the sheet): a walk of the sheet ends
// there. {cols, 0} when the store holds every cell.
std::pair<Longint, Longint> WalkEnd(std::size_t size, Longint cols, Longint rows) {
  const auto ucols = static_cast<std::size_t>(cols);
  if (size >= ucols * static_cast<std::size_t>(rows)) return {cols, 0};
  const auto firstRowPast = static_cast<Longint>((size + ucols - 1) / ucols);
  if (firstRowPast < rows) return {0, firstRowPast};
  // Column 0 is whole; the first column that is not ends in the last row.
  return {static_cast<Longint>(size - static_cast<std::size_t>(rows - 1) * ucols), rows - 1};
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. LayoutObjects
// ---------------------------------------------------------------------------

void TCalcora::LayoutObjects() {
  if (CellList.empty() || FControlCells.empty()) return;
  const Longint cols = ColCount();
  const Longint rows = RowCount();
  const auto [endCol, endRow] = WalkEnd(CellList.size(), cols, rows);
  // A copy: a nested pass (a grown row or column) may sort the order again.
  const std::vector<std::size_t> cells = ControlCellsByColumn();
  const auto ucols = static_cast<std::size_t>(cols);
  // The scrollable view, read again only after this pass (or one nested in it) has
  // grown a row or column.
  struct View {
    Longint top, left, lastRow, lastCol;
  } view{};
  std::uint64_t viewAt = ~FLayoutGrowths;
  for (std::size_t index : cells) {
    const auto c = static_cast<Longint>(index % ucols);
    const auto r = static_cast<Longint>(index / ucols);
    if (c > endCol || (c == endCol && r >= endRow)) return;
    if (r >= rows) continue;
    if (viewAt != FLayoutGrowths) {
      view = {TopRow(), LeftCol(), TopRow() + VisibleRowCount() - FixedRows(),
              LeftCol() + VisibleColCount() - FixedCols()};
      viewAt = FLayoutGrowths;
    }
    const TCell& cell = CellList[index];
    if (r >= view.top && c >= view.left && r <= view.lastRow && c <= view.lastCol) {
      PlaceCellControls(cell);
    } else {
      HideCellControls(cell);
    }
  }
}

void TCalcora::moveEvent(QMoveEvent* event) {
  TStringGrid::moveEvent(event);
  if (!Designing()) LayoutObjects();
}

// Out of view: only controls that may be on show have anything to hide.
void TCalcora::HideCellControls(const TCell& cell) {
  for (TCellControlKind kind : controls_detail::HideOrder) {
    const QWidget* widget = controls_detail::Widget(cell, kind);
    if (widget && controls_detail::EraseSorted(FShownControls, static_cast<const QObject*>(widget)))
      controls_detail::Control(cell, kind)->SetVisible(false);
  }
}

// ---------------------------------------------------------------------------
// 2. Placement
// ---------------------------------------------------------------------------

// The cell's rectangle in the coordinates of the grid's parent, where the controls live.
TRect TCalcora::CellRectInParent(Longint Col, Longint Row) const {
  const TRect r = CellRect(Col, Row);
  QPoint origin = viewport()->pos() + pos();
  if (QWidget* parent = parentWidget()) origin = viewport()->mapTo(parent, QPoint(0, 0));
  return {r.Left + origin.x(), r.Top + origin.y(), r.Right + origin.x(), r.Bottom + origin.y()};
}

void TCalcora::PlaceCellControls(const TCell& cell) {
  for (TCellControlKind kind : controls_detail::PlaceOrder)
    if (controls_detail::Control(cell, kind)) PlaceControl(cell, kind, true);
}

// `pass`: a layout pass, which grows the row and column to hold a spin edit or combo
// box and shows what it places; otherwise the control is only sized and placed.
void TCalcora::PlaceControl(const TCell& cell, TCellControlKind Kind, bool pass) {
  // Growing a row or column runs a nested pass, which never resizes the store, so
  // the record stays where it is.
  TControl* control = controls_detail::Control(cell, Kind);
  const Longint col = cell.Col, row = cell.Row;
  const bool fill = cell.ObjectAlignment == alfill;
  const int inset = fill ? 1 : 2;
  const int shrink = fill ? 0 : 2;
  TRect R = CellRectInParent(col, row);

  if (!controls_detail::StandsOnBottom(Kind)) {
    control->SetBounds(R.Left + inset, R.Top + inset, R.Width() - shrink, R.Height() - shrink);
    if (pass) control->SetVisible(true);
    return;
  }
  // A spin edit or combo box may keep a height of its own; its row and column grow
  // to hold it, then it is placed on the cell's bottom edge (one move, so that the
  // window repaints it once).
  QWidget* widget = controls_detail::Widget(cell, Kind);
  widget->resize(std::max(0, R.Width() - shrink), std::max(0, R.Height() - shrink));
  const int height = control->Height();
  const int width = control->Width();
  if (pass) {
    auto growRow = [&] {
      if (RowHeights(row) >= height) return;
      ++FLayoutGrowths;
      SetRowHeights(row, height);
    };
    auto growCol = [&] {
      if (ColWidths(col) >= width) return;
      ++FLayoutGrowths;
      SetColWidths(col, width);
    };
    if (Kind == TCellControlKind::SpinEdit) {
      growRow();
      growCol();
    } else {
      growCol();
      growRow();
    }
    R = CellRectInParent(col, row);
  }
  const bool centredCombo = Kind == TCellControlKind::ComboBox && !fill;
  widget->move(R.Left + (centredCombo ? 2 : 1), R.Bottom - height + (centredCombo ? 2 : 0));
  if (pass) control->SetVisible(true);
}

}  // namespace calcora
