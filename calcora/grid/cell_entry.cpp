// Cell selection and entry: the in-place editor's store marks the cell changed, and
// the question the base grid asks before the current cell moves is the commit point.
//
// Sections:
//   1. SetEditText — the editor stores a keystroke's text; the cell becomes Modified.
//   2. SelectCell — exit and enter events (each may refuse), the computation of the
//      cell being left, its computed text put back, the checks on the new cell, the
//      formula shown while a cell is current, the focus for one of the cell's controls.
//
// Call flow: key or click → TStringGrid → SelectCell → OnRowExit/OnRowEnter,
// OnColExit/OnColEnter, OnCellExit/OnCellEnter → CalculateCell (→ Recalculate) →
// SetCells → TStringGrid::SelectCell (OnSelectCell) → the move.
#include <QWidget>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/cell_controls_detail.h"
#include "calcora/ui/controls.h"
#include "calcora/ui/events.h"

namespace calcora {

namespace {

// An unassigned event consents; an assigned one may clear `confirm` to refuse.
template <typename Event, typename... Args>
bool Confirmed(const Event& event, Args... args) {
  bool confirm = true;
  Fire(event, args..., confirm);
  return confirm;
}

// The kinds in the order the cell's controls are checked when it is entered.
constexpr TCellControlKind EnterOrder[] = {TCellControlKind::ComboBox, TCellControlKind::CheckBox,
                                           TCellControlKind::Button, TCellControlKind::SpinEdit};

// The checks on the cell being entered: a locked cell refuses; under ssformulas a
// formula, date or time cell shows its source (`formulaShown`), unless a failed entry
// is pending there, which stays on show as typed; a hidden or disabled control refuses.
// One control takes the keyboard, the first, unless one of the cell's has it already:
// the focus change may run handlers, so it is the last step and nothing read before
// it (the record included) is used after it.
bool EnterCell(TCalcora& grid, Longint ACol, Longint ARow, bool& formulaShown, int& ownFocusMoves) {
  // An untouched cell holds nothing that refuses the move or goes on show.
  const TCell* entered =
      ACol < grid.ColCount() ? TCalcoraPrivate::Of(grid).FindRecord(ACol, ARow) : nullptr;
  if (!entered) return true;
  if (entered->Locked) return false;
  const bool showsSource = entered->CellType == ctformula || entered->CellType == ctdate ||
                           entered->CellType == cttime;
  if (grid.Showoptions() == ssformulas && showsSource && !entered->Formula.empty() &&
      !entered->Modified) {
    grid.SetCells(ACol, ARow, entered->Formula);
    formulaShown = true;
  }
  TControl* first = nullptr;
  bool keyboardInCell = false;
  const QWidget* focus = grid.window()->focusWidget();
  for (TCellControlKind kind : EnterOrder) {
    TControl* control = controls_detail::Control(*entered, kind);
    if (!control) continue;
    if (!control->Enabled() || !control->Visible()) return false;
    const QWidget* widget = controls_detail::Widget(*entered, kind);
    keyboardInCell = keyboardInCell || (focus && (focus == widget || widget->isAncestorOf(focus)));
    if (!first) first = control;
  }
  if (first && !keyboardInCell) {
    const QScopedValueRollback own(ownFocusMoves, ownFocusMoves + 1);
    first->SetFocus();
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. SetEditText
// ---------------------------------------------------------------------------

void TCalcora::SetEditText(Longint ACol, Longint ARow, const std::string& Value) {
  d->FUndo->NoteEdit(ACol, ARow);
  TStringGrid::SetEditText(ACol, ARow, Value);
  if (TCell* cell = Cell(ACol, ARow)) {
    cell->Modified = true;
    d->NoteCellChanged(ACol, ARow);  // also when the text typed is the text shown
  }
}

// ---------------------------------------------------------------------------
// 2. SelectCell
// ---------------------------------------------------------------------------

bool TCalcora::SelectCell(Longint ACol, Longint ARow) {
  // A deleted column's cells are being cleared: nothing may move meanwhile.
  if (DeletingColumn) return false;
  // Until the move ends, a control of the target cell that takes the keyboard (given
  // it here, or by a handler) does not move the current cell there again.
  d->FEntering.emplace_back(ACol, ARow);
  const auto entered = qScopeGuard([this] { d->FEntering.pop_back(); });

  const Longint oldCol = Col();
  const Longint oldRow = Row();
  // The cell left is computed and the cell entered may show its formula.
  d->FUndo->Leaving(oldCol, oldRow);
  d->TouchCell(oldCol, oldRow);
  d->TouchCell(ACol, ARow);
  // A move refused after the new cell's Formula was put on show leaves that cell
  // showing its computed text again.
  bool formulaShown = false;
  auto refuse = [&] {
    if (const TCell* target = d->FindRecord(ACol, ARow); target && formulaShown)
      SetCells(ACol, ARow, target->CellValue);
    return false;
  };
  // A handler that moved the current cell itself (a move of its own, or an insert of a
  // column, which makes the new column current) has the last word: this move, which
  // would leave a cell that is no longer current, goes no further.
  auto moved = [&] { return Col() != oldCol || Row() != oldRow; };
  auto confirmed = [&](bool confirm) { return confirm && !moved(); };
  if (ARow != oldRow) {
    if (!confirmed(Confirmed(OnRowExit, oldRow, ARow))) return false;
    if (!confirmed(Confirmed(OnRowEnter, oldRow, ARow))) return false;
  }
  if (ACol != oldCol) {
    if (!confirmed(Confirmed(OnColExit, oldCol, ACol))) return false;
    if (!confirmed(Confirmed(OnColEnter, oldCol, ACol))) return false;
  }
  if (!confirmed(Confirmed(OnCellExit, oldCol, oldRow, ACol, ARow))) return false;
  if (!confirmed(Confirmed(OnCellEnter, oldCol, oldRow, ACol, ARow))) return false;

  // An untouched cell left holds no entry and shows nothing: only the entering remains.
  const bool inStore = !Designing() && oldCol >= 0 && oldCol < ColCount() && oldRow >= 0 && oldRow < d->CellList.RowCount() &&
                       oldCol < d->CellList.ColCount();
  if (const TCell* left = d->FindRecord(oldCol, oldRow); left || inStore) {
    if (left && left->Modified) {
      CalculateCell(oldCol, oldRow);
      if (EntryRefused) {
        EntryRefused = false;
        return false;
      }
      if (d->FCalcOnChange) Recalculate();
      if (moved()) return false;
      // Handlers run during the computation may have reshaped the sheet.
      left = d->FindRecord(oldCol, oldRow);
    }
    // A failed entry (still Modified) keeps the text on show, to be computed again
    // when next left; otherwise the cell shows its computed text.
    if (left && !left->Modified) SetCells(oldCol, oldRow, left->CellValue);

    if (!EnterCell(*this, ACol, ARow, formulaShown, d->FOwnFocusMoves) || moved()) return refuse();
  }
  if (TStringGrid::SelectCell(ACol, ARow) && !moved()) {
    if (formulaShown) d->FFormulaShownAt.emplace(ACol, ARow);
    return true;
  }
  return refuse();
}

}  // namespace calcora
