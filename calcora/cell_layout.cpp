// Cell control placement: the controls cells hold are siblings of the grid, so
// nothing moves them when the grid scrolls or resizes; LayoutObjects keeps them
// over their cells and hides those of cells out of the scrollable view.
//
// Sections:
//   1. LayoutObjects — finds the cells that hold controls and visits them column
//      by column.
//   2. Placement — a check box or button hangs from the cell's top-left corner; a
//      spin edit or combo box stands on its bottom edge, growing its row or column.
//
// Call flow: Resized / ColWidthsChanged / RowHeightsChanged / TopLeftChanged and the
// row and column moves → LayoutObjects → PlaceCellControls → (growing a row or column
// runs LayoutObjects again from the start; the nested pass finds them large enough).
#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "calcora/calcora.h"
#include "ui/controls.h"

namespace calcora {

namespace {

bool HoldsControl(const TCell& cell) {
  return cell.CheckBox || cell.ComboBox || cell.Button || cell.SpinEdit;
}

void HideCellControls(const TCell& cell) {
  if (cell.CheckBox) cell.CheckBox->SetVisible(false);
  if (cell.ComboBox) cell.ComboBox->SetVisible(false);
  if (cell.Button) cell.Button->SetVisible(false);
  if (cell.SpinEdit) cell.SpinEdit->SetVisible(false);
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. LayoutObjects
// ---------------------------------------------------------------------------

void TCalcora::LayoutObjects() {
  if (CellList.empty()) return;
  const Longint cols = ColCount();
  const Longint rows = RowCount();
  auto visit = [&](Longint c, Longint r, const TCell& cell) {
    // The view is read afresh for every cell: a grown row or column changes it.
    const bool outOfView = r < TopRow() || c < LeftCol() ||
                           r > TopRow() + VisibleRowCount() - FixedRows() ||
                           c > LeftCol() + VisibleColCount() - FixedCols();
    if (outOfView)
      HideCellControls(cell);
    else
      PlaceCellControls(cell);
  };

  if (!StoreComplete()) {
    // A store caught between a size change and its records: walk column by column,
    // and end at the first index past the store.
    for (Longint c = 0; c < cols; ++c) {
      for (Longint r = 0; r < rows; ++r) {
        const std::int64_t index = std::int64_t{r} * cols + c;
        if (index >= static_cast<std::int64_t>(CellList.size())) return;
        const TCell& cell = CellList[static_cast<std::size_t>(index)];
        if (HoldsControl(cell)) visit(c, r, cell);
      }
    }
    return;
  }
  // Complete store: the cells that hold a control are found in one sequential sweep
  // (a column-by-column walk of a row-major store misses the cache at every cell),
  // then visited column by column, the order in which rows and columns grow.
  std::vector<std::size_t> holders;
  for (std::size_t i = 0; i < CellList.size(); ++i)
    if (HoldsControl(CellList[i])) holders.push_back(i);
  const auto ucols = static_cast<std::size_t>(cols);
  std::sort(holders.begin(), holders.end(), [ucols](std::size_t a, std::size_t b) {
    return a % ucols != b % ucols ? a % ucols < b % ucols : a < b;
  });
  for (std::size_t index : holders) {
    visit(static_cast<Longint>(index % ucols), static_cast<Longint>(index / ucols),
          CellList[index]);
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
  // Growing a row or column runs a nested pass, which never resizes the store, so
  // the record stays where it is.
  const Longint col = cell.Col, row = cell.Row;
  const bool fill = cell.ObjectAlignment == alfill;
  const int inset = fill ? 1 : 2;
  const int shrink = fill ? 0 : 2;
  TRect R = CellRectInParent(col, row);

  auto hangFromTop = [&](TControl* control) {
    control->SetBounds(R.Left + inset, R.Top + inset, R.Width() - shrink, R.Height() - shrink);
    control->SetVisible(true);
  };
  // A spin edit or combo box may keep a height of its own; its row and column grow
  // to hold it, then it is placed on the cell's bottom edge.
  auto standOnBottom = [&](TControl* control, bool rowFirst, int leftInset, int topOffset) {
    control->SetHeight(R.Height() - shrink);
    control->SetWidth(R.Width() - shrink);
    const int height = control->Height();
    const int width = control->Width();
    auto growRow = [&] {
      if (RowHeights(row) < height) SetRowHeights(row, height);
    };
    auto growCol = [&] {
      if (ColWidths(col) < width) SetColWidths(col, width);
    };
    if (rowFirst) {
      growRow();
      growCol();
    } else {
      growCol();
      growRow();
    }
    R = CellRectInParent(col, row);
    control->SetLeft(R.Left + leftInset);
    control->SetTop(R.Bottom - height + topOffset);
    control->SetVisible(true);
  };

  if (cell.CheckBox) hangFromTop(cell.CheckBox);
  if (cell.SpinEdit) standOnBottom(cell.SpinEdit, true, 1, 0);
  if (cell.ComboBox) standOnBottom(cell.ComboBox, false, inset, fill ? 0 : 2);
  if (cell.Button) hangFromTop(cell.Button);
}

}  // namespace calcora
