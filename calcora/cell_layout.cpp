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
//   3. Scroll steps — the drawn area moves in the parent with the controls on it, so
//      that a step repaints only what comes into view, as a view's own children do.
//
// Call flow: Resized / ColWidthsChanged / RowHeightsChanged / TopLeftChanged, the row
// and column moves, Make… and the bitmaps → LayoutObjects → PlaceCellControls →
// PlaceControl (growing a row or column runs LayoutObjects again from the start; the
// nested pass finds them large enough, so the end result is that of one pass).
#include <QCoreApplication>
#include <QMoveEvent>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/cell_controls_detail.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. LayoutObjects
// ---------------------------------------------------------------------------

void TCalcora::LayoutObjects() {
  if (CellList.empty() || FControlCells.empty()) return;
  // A row or column grown may scroll: the program hears of it after the pass.
  const TEventHold hold(*this);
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
    const auto c = static_cast<Longint>(index % ucols);
    const auto r = static_cast<Longint>(index / ucols);
    if (viewAt != FLayoutGrowths) {
      view = {TopRow(), LeftCol(), TopRow() + VisibleRowCount() - FixedRows(),
              LeftCol() + VisibleColCount() - FixedCols()};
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

void TCalcora::moveEvent(QMoveEvent* event) {
  TStringGrid::moveEvent(event);
  if (!Designing()) LayoutObjects();
}

// Out of view: only controls that may be on show have anything to hide.
bool TCalcora::HideCellControls(const TCell& cell) {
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
bool TCalcora::HideControl(QWidget& widget) {
  const controls_detail::TDepth own(FOwnFocusMoves);
  const QWidget* focus = widget.window()->focusWidget();
  if (!focus || (focus != &widget && !widget.isAncestorOf(focus))) {
    widget.hide();
    return false;
  }
  const QPointer<QWidget> alive = &widget;
  setFocus(Qt::OtherFocusReason);
  if (alive) alive->hide();
  return true;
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
  // Placing one control may grow its row and lay out the others; the record is read
  // again only while no record has moved.
  const std::uint64_t structure = FStructure;
  for (TCellControlKind kind : controls_detail::PlaceOrder)
    if (FStructure == structure && controls_detail::Control(cell, kind)) PlaceControl(cell, kind, true);
}

// `pass`: a layout pass, which grows the row and column to hold a spin edit or combo
// box and shows what it places; otherwise the control is only sized and placed.
void TCalcora::PlaceControl(const TCell& cell, TCellControlKind Kind, bool pass) {
  // Growing a row or column runs a nested pass, which may move the focus and so run
  // handlers: the record is read only before it, and the control checked after it.
  TControl* control = controls_detail::Control(cell, Kind);
  QWidget* widget = controls_detail::Widget(cell, Kind);
  const QPointer<QWidget> alive(widget);
  const Longint col = cell.Col, row = cell.Row;
  const bool fill = cell.ObjectAlignment == alfill;
  const int inset = fill ? 1 : 2;
  const int shrink = fill ? 0 : 2;
  TRect R = CellRectInParent(col, row);
  // The size the cell asks for, within the control's own limits (as QWidget::resize
  // gives it).
  const QSize size = QSize(std::max(0, R.Width() - shrink), std::max(0, R.Height() - shrink))
                         .boundedTo(widget->maximumSize())
                         .expandedTo(widget->minimumSize());
  auto show = [&] {
    if (pass && widget->isHidden()) control->SetVisible(true);
  };

  if (!controls_detail::StandsOnBottom(Kind)) {
    SetControlGeometry(*widget, QRect(QPoint(R.Left + inset, R.Top + inset), size));
    show();
    return;
  }
  // A spin edit or combo box may keep a height of its own; its row and column grow
  // to hold it, then it is placed on the cell's bottom edge in one geometry change.
  const int height = size.height();
  const int width = size.width();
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
      if (alive) growCol();
    } else {
      growCol();
      if (alive) growRow();
    }
    if (!alive) return;
    R = CellRectInParent(col, row);
  }
  const bool centredCombo = Kind == TCellControlKind::ComboBox && !fill;
  const QPoint at(R.Left + (centredCombo ? 2 : 1), R.Bottom - height + (centredCombo ? 2 : 0));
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
      : widget_(widget), held_(widget && !widget->testAttribute(Qt::WA_UpdatesDisabled)) {
    if (held_) widget_->setAttribute(Qt::WA_UpdatesDisabled, true);
  }
  ~THeldRepaints() {
    if (held_) widget_->setAttribute(Qt::WA_UpdatesDisabled, false);
  }
  THeldRepaints(const THeldRepaints&) = delete;
  THeldRepaints& operator=(const THeldRepaints&) = delete;

 private:
  QWidget* widget_;
  bool held_;
};

}  // namespace

bool TCalcora::MoveDrawnCells(int dx, int dy, const QRect& cells) {
  QWidget* parent = parentWidget();
  // Without controls on show the view moves its own pixels; a pass held back by a
  // structural change, or an open editor, would leave moved pixels out of place; a
  // step taken while painting cannot paint what waits first.
  if (parent == nullptr || FShownControls.empty() || Designing() || FRestructuring > 0 ||
      (InplaceEditor() && InplaceEditor()->isVisible()) ||
      viewport()->testAttribute(Qt::WA_WState_InPaintEvent) ||
      parent->testAttribute(Qt::WA_WState_InPaintEvent))
    return false;
  const QPoint origin = viewport()->mapTo(parent, QPoint(0, 0));
  const QRect area = cells.translated(origin) & parent->rect();
  // Only the grid and its controls on show may be drawn there: another widget's
  // pixels would move with the cells.
  for (const QObject* child : parent->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget && widget != this && !widget->isHidden() && !widget->isWindow() &&
        widget->geometry().intersects(area) &&
        !std::binary_search(FShownControls.begin(), FShownControls.end(), child))
      return false;
  }
  // The pixels must be those of the state before the step: what waits to be painted
  // is painted first (nothing when nothing waits).
  QEvent paintPending(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window(), &paintPending);
  parent->scroll(dx, dy, area);
  // The header bands beside the cells move along one axis.
  if (dx != 0 && cells.top() > 0)
    parent->scroll(dx, 0, QRect(cells.left(), 0, cells.width(), cells.top()).translated(origin) & parent->rect());
  if (dy != 0 && cells.left() > 0)
    parent->scroll(0, dy, QRect(0, cells.top(), cells.left(), cells.height()).translated(origin) & parent->rect());
  FDrawnMove = {QPoint(dx, dy), area};
  return true;
}

void TCalcora::SetControlGeometry(QWidget& widget, const QRect& geometry) {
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

void TCalcora::ForgetDrawnPixels(const QWidget& widget) {
  if (FDrawnMove.area.isEmpty() || widget.isHidden()) return;
  if (QWidget* parent = widget.parentWidget())
    parent->update(widget.geometry().translated(FDrawnMove.by) & FDrawnMove.area);
}

}  // namespace calcora
