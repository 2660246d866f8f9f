// Cell selection and entry: the in-place editor's store marks the cell changed, and
// the question the base grid asks before the current cell moves is the commit point.
//
// Sections:
//   1. SetEditText — the editor stores a keystroke's text; the cell becomes Modified.
//   2. SelectCell — exit and enter events (each may refuse), the computation of the
//      cell being left, its computed text put back, the checks on the new cell, the
//      formula shown while a cell is current, the focus for the cell's controls.
//
// Call flow: key or click → TStringGrid → SelectCell → OnRowExit/OnRowEnter,
// OnColExit/OnColEnter, OnCellExit/OnCellEnter → CalculateCell (→ Recalculate) →
// SetCells → TStringGrid::SelectCell (OnSelectCell) → the move.
#include "calcora/calcora.h"
#include "ui/controls.h"

namespace calcora {

namespace {

// An unassigned event consents; an assigned one may clear `confirm` to refuse.
template <typename Event, typename... Args>
bool Confirmed(const Event& event, Args... args) {
  if (!event) return true;
  bool confirm = true;
  event(args..., confirm);
  return confirm;
}

// A control of the cell being entered takes the focus; a hidden or disabled one
// makes the cell refuse to be entered.
template <typename Control>
bool FocusControl(Control* control) {
  if (!control) return true;
  if (!control->Enabled() || !control->Visible()) return false;
  control->SetFocus();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. SetEditText
// ---------------------------------------------------------------------------

void TCalcora::SetEditText(Longint ACol, Longint ARow, const std::string& Value) {
  TStringGrid::SetEditText(ACol, ARow, Value);
  if (TCell* cell = Cell(ACol, ARow)) {
    cell->Modified = true;
    NoteCellChanged(ACol, ARow);  // also when the text typed is the text shown
  }
}

// ---------------------------------------------------------------------------
// 2. SelectCell
// ---------------------------------------------------------------------------

bool TCalcora::SelectCell(Longint ACol, Longint ARow) {
  // A deleted column's cells are being cleared: nothing may move meanwhile.
  if (DeletingColumn) return false;

  const Longint oldCol = Col();
  const Longint oldRow = Row();
  if (ARow != oldRow) {
    if (!Confirmed(OnRowExit, oldRow, ARow)) return false;
    if (!Confirmed(OnRowEnter, oldRow, ARow)) return false;
  }
  if (ACol != oldCol) {
    if (!Confirmed(OnColExit, oldCol, ACol)) return false;
    if (!Confirmed(OnColEnter, oldCol, ACol)) return false;
  }
  if (!Confirmed(OnCellExit, oldCol, oldRow, ACol, ARow)) return false;
  if (!Confirmed(OnCellEnter, oldCol, oldRow, ACol, ARow)) return false;

  if (const TCell* left = Cell(oldCol, oldRow)) {
    if (left->Modified) {
      CalculateCell(oldCol, oldRow);
      if (EntryRefused) {
        EntryRefused = false;
        return false;
      }
      if (FCalcOnChange) Recalculate();
      // Handlers run during the computation may have reshaped the sheet.
      left = Cell(oldCol, oldRow);
    }
    if (left) SetCells(oldCol, oldRow, left->CellValue);

    if (const TCell* entered = Cell(ACol, ARow)) {
      if (entered->Locked) return false;
      const bool showsSource = entered->CellType == ctformula || entered->CellType == ctdate ||
                               entered->CellType == cttime;
      if (FShowoptions == ssformulas && showsSource && !entered->Formula.empty())
        SetCells(ACol, ARow, entered->Formula);
      if (!FocusControl(entered->ComboBox) || !FocusControl(entered->CheckBox) ||
          !FocusControl(entered->Button) || !FocusControl(entered->SpinEdit))
        return false;
    }
  }
  return TStringGrid::SelectCell(ACol, ARow);
}

}  // namespace calcora
