// Cell control placement: the controls cells hold are children of the grid's
// viewport, placed in its coordinates; LayoutObjects keeps them over their cells
// when the grid scrolls or its rows and columns change, and hides those of cells
// out of the scrollable view.
//
// Sections:
//   1. LayoutObjects — visits the indexed cells (those that hold controls) column by
//      column, the order in which rows and columns grow; a pass costs nothing when
//      no cell holds a control.
//   2. Placement — a check box or button hangs from the cell's top-left corner; a
//      spin edit or combo box stands on its bottom edge, growing its row or column.
//   3. Scroll steps — the viewport's drawn area moves with the controls' pixels on it,
//      and the pass moves the controls onto them unpainted, so that a step repaints
//      only what comes into view.
//
// Call flow: Resized / ColWidthsChanged / RowHeightsChanged / TopLeftChanged, the row
// and column moves, Make… and the bitmaps → LayoutObjects → PlaceCellControls →
// PlaceControl (growing a row or column runs LayoutObjects again from the start; the
// nested pass finds them large enough, so the end result is that of one pass).
#include <QCoreApplication>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScopedValueRollback>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/cell_controls_detail.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. LayoutObjects
// ---------------------------------------------------------------------------

void TCalcoraPrivate::LayoutObjects() {
  if (CellList.empty() || FControlCells.empty()) return;
  // A row or column grown may scroll: the program hears of it after the pass.
  const TCalcora::TEventHold hold(*q);
  // A copy: a nested pass (a grown row or column) may sort the order again.
  const std::vector<std::size_t> cells = ControlCellsByColumn();
  // Store positions, which are the grid's while the store matches it; after a direct
  // count change the records of no grid cell are out of view.
  const auto ucols = static_cast<std::size_t>(CellList.ColCount());
  const std::uint64_t structure = FStructure;
  // The scrollable view, read again only after this pass (or one nested in it) has
  // grown a row or column.
  struct View {
    Longint top, left, lastRow, lastCol;
  } view{};
  std::uint64_t viewAt = ~FLayoutGrowths;
  for (std::size_t index : cells) {
    if (index >= CellList.size()) continue;
    const Longint c = KeyCol(index, ucols), r = KeyRow(index, ucols);
    if (viewAt != FLayoutGrowths) {
      view = {q->TopRow(), q->LeftCol(), q->TopRow() + q->VisibleRowCount() - q->FixedRows(),
              q->LeftCol() + q->VisibleColCount() - q->FixedCols()};
      viewAt = FLayoutGrowths;
    }
    const TCell& cell = CellList[index];
    if (InGrid(c, r) && r >= view.top && c >= view.left && r <= view.lastRow && c <= view.lastCol) {
      PlaceCellControls(cell);
    } else if (HideCellControls(cell)) {
      // The focus moved: its handlers may have reshaped the sheet or scrolled it.
      LayoutObjects();
      return;
    }
    // A focus change on the way ran handlers that moved records: a pass over the
    // sheet as it is now does the rest.
    if (FStructure != structure) {
      LayoutObjects();
      return;
    }
  }
}

// Out of view: only controls that may be on show have anything to hide.
bool TCalcoraPrivate::HideCellControls(const TCell& cell) {
  for (TCellControlKind kind : controls_detail::HideOrder) {
    QWidget* widget = controls_detail::Widget(cell, kind);
    if (widget && controls_detail::EraseSorted(FShownControls, static_cast<const QObject*>(widget))) {
      ForgetDrawnPixels(*widget);
      if (HideControl(*widget)) return true;
    }
  }
  return false;
}

// A control with the keyboard gives it to the grid before it hides, so that the
// focus does not pass on to another control, whose entry would move the current cell
// there; a focus change the grid makes moves no current cell.
bool TCalcoraPrivate::HideControl(QWidget& widget) {
  const QScopedValueRollback own(FOwnFocusMoves, FOwnFocusMoves + 1);
  const QWidget* focus = widget.window()->focusWidget();
  if (!focus || (focus != &widget && !widget.isAncestorOf(focus))) {
    widget.hide();
    return false;
  }
  const QPointer<QWidget> alive = &widget;
  q->setFocus(Qt::OtherFocusReason);
  if (alive) alive->hide();
  return true;
}

// ---------------------------------------------------------------------------
// 2. Placement
// ---------------------------------------------------------------------------

void TCalcoraPrivate::PlaceCellControls(const TCell& cell) {
  // Placing one control may grow its row and lay out the others; the record is read
  // again only while no record has moved.
  const std::uint64_t structure = FStructure;
  for (TCellControlKind kind : controls_detail::PlaceOrder)
    if (FStructure == structure && controls_detail::Control(cell, kind)) PlaceControl(cell, kind, true);
}

// `pass`: a layout pass, which grows the row and column to hold a spin edit or combo
// box and shows what it places; otherwise the control is only sized and placed.
void TCalcoraPrivate::PlaceControl(const TCell& cell, TCellControlKind Kind, bool pass) {
  // Growing a row or column runs a nested pass, which may move the focus and so run
  // handlers: the record is read only before it, and the control checked after it.
  TControl* control = controls_detail::Control(cell, Kind);
  QWidget* widget = controls_detail::Widget(cell, Kind);
  const QPointer<QWidget> alive(widget);
  const Longint col = cell.Col, row = cell.Row;
  const bool fill = cell.ObjectAlignment == alfill;
  const int inset = fill ? 1 : 2;
  const int shrink = fill ? 0 : 2;
  TRect R = q->CellRect(col, row);
  // The size the cell asks for, within the control's own limits (as QWidget::resize
  // gives it).
  const QSize size = QSize(std::max(0, R.Width() - shrink), std::max(0, R.Height() - shrink))
                         .boundedTo(widget->maximumSize())
                         .expandedTo(widget->minimumSize());
  auto show = [&] {
    if (pass && widget->isHidden()) control->SetVisible(true);
  };
  // `by` pixels in from the cell's leading edge: the right one right to left, where
  // the picture is the left-to-right one mirrored.
  auto leftAt = [&](int by) { return q->isRightToLeft() ? R.Right - by - size.width() : R.Left + by; };

  if (!controls_detail::StandsOnBottom(Kind)) {
    SetControlGeometry(*widget, QRect(QPoint(leftAt(inset), R.Top + inset), size));
    show();
    return;
  }
  // A spin edit or combo box may keep a height of its own; its row and column grow
  // to hold it, then it is placed on the cell's bottom edge in one geometry change.
  const int height = size.height();
  const int width = size.width();
  if (pass && !FKeepSizes) {
    auto growRow = [&] {
      if (q->RowHeights(row) >= height) return;
      ++FLayoutGrowths;
      q->SetRowHeights(row, height);
    };
    auto growCol = [&] {
      if (q->ColWidths(col) >= width) return;
      ++FLayoutGrowths;
      q->SetColWidths(col, width);
    };
    if (Kind == TCellControlKind::SpinEdit) {
      growRow();
      if (alive) growCol();
    } else {
      growCol();
      if (alive) growRow();
    }
    if (!alive) return;
    R = q->CellRect(col, row);
  }
  const bool centredCombo = Kind == TCellControlKind::ComboBox && !fill;
  const QPoint at(leftAt(centredCombo ? 2 : 1), R.Bottom - height + (centredCombo ? 2 : 0));
  SetControlGeometry(*widget, QRect(at, size));
  show();
}

// ---------------------------------------------------------------------------
// 3. Scroll steps
// ---------------------------------------------------------------------------

namespace {

// Holds a widget's repaints while its geometry changes, without the repaint of the
// whole widget that QWidget::setUpdatesEnabled(true) makes afterwards.
class THeldRepaints {
 public:
  explicit THeldRepaints(QWidget* widget)
      : FWidget(widget), FHeld(widget && !widget->testAttribute(Qt::WA_UpdatesDisabled)) {
    if (FHeld) FWidget->setAttribute(Qt::WA_UpdatesDisabled, true);
  }
  ~THeldRepaints() {
    if (FHeld) FWidget->setAttribute(Qt::WA_UpdatesDisabled, false);
  }
  THeldRepaints(const THeldRepaints&) = delete;
  THeldRepaints& operator=(const THeldRepaints&) = delete;

 private:
  QWidget* FWidget;
  bool FHeld;
};

}  // namespace

bool TCalcora::MayMoveDrawnCells(int dx, int dy, const QRect& cells) {
  if (d->FShownControls.empty() || Designing()) return true;
  // A pass held back by a structural change would leave the controls' moved pixels
  // out of place, and so would an open editor; pixels do not move while a paint is
  // under way.
  QWidget* view = viewport();
  if (d->FRestructuring > 0 || (InplaceEditor() && InplaceEditor()->isVisible()) ||
      view->testAttribute(Qt::WA_WState_InPaintEvent))
    return false;
  // Only the controls on show, which the pass moves along, may be drawn there: another
  // child's pixels would move with the cells.
  for (const QObject* child : view->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && !widget->isHidden() && !widget->isWindow() && widget->geometry().intersects(cells) &&
        !std::binary_search(d->FShownControls.begin(), d->FShownControls.end(), child))
      return false;
  }
  // Qt moves no pixels over an area that waits to be painted: what waits is painted
  // first, as it was before the step (nothing when nothing waits).
  QEvent paintPending(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window(), &paintPending);
  d->FDrawnMove = {QPoint(dx, dy), cells};
  return true;
}

void TCalcoraPrivate::SetControlGeometry(QWidget& widget, const QRect& geometry) {
  const QRect old = widget.geometry();
  if (geometry == old) return;
  if (!FDrawnMove.area.isEmpty() && !widget.isHidden()) {
    const QRect moved = old.translated(FDrawnMove.by);
    if (geometry == moved && FDrawnMove.area.contains(old) && FDrawnMove.area.contains(moved)) {
      // Its pixels are already there, and so are those of the place it left.
      THeldRepaints parent(widget.parentWidget());
      THeldRepaints self(&widget);
      widget.setGeometry(geometry);
      return;
    }
    ForgetDrawnPixels(widget);
  }
  widget.setGeometry(geometry);
}

void TCalcoraPrivate::ForgetDrawnPixels(const QWidget& widget) {
  if (FDrawnMove.area.isEmpty() || widget.isHidden()) return;
  if (QWidget* parent = widget.parentWidget())
    parent->update(widget.geometry().translated(FDrawnMove.by) & FDrawnMove.area);
}

}  // namespace calcora
