// Cell control events: the grid's handlers of its controls' clicks, entries and
// changes. Each finds the control's cell, may move the current cell there, fires the
// grid's event for the program and, for a combo box or spin edit, writes the
// control's value into the cell and calculates.
//
// Sections:
//   1. LocateControlCell — the indexed cells searched for the control, else the
//      coordinates read from its name; the move of the current cell.
//   2. Buttons and check boxes — click (event only) and entry (current cell, focus).
//   3. Combo boxes and spin edits — entry, and a change written into the cell that
//      holds the control once the program's handlers have run.
//
// Call flow: control signal → the handler MakeControl attached (errors go to the
// application there) → Cell…Click/Enter/Change → LocateControlCell → SetRow/SetCol
// (SelectCell) → Fire(On…) → cell texts → CalculateCell (→ Recalculate).
#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/cell_controls_detail.h"
#include "calcora/runtime/convert.h"
#include "calcora/ui/events.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. LocateControlCell
// ---------------------------------------------------------------------------

void TCalcoraPrivate::MoveCurrentTo(Longint col, Longint row, TMoveOrder order) {
  auto moveCol = [&] {
    if (q->Col() != col) q->SetCol(col);
  };
  auto moveRow = [&] {
    if (q->Row() != row) q->SetRow(row);
  };
  if (order == TMoveOrder::ColFirst) {
    moveCol();
    moveRow();
  } else if (order == TMoveOrder::RowFirst) {
    moveRow();
    moveCol();
  }
}

bool TCalcoraPrivate::FindControlCell(const TControl* control, TCellControlKind Kind, Longint& col,
                               Longint& row) {
  if (control == nullptr) return false;
  // The control itself is looked for, not its name: names may be empty or changed.
  const auto rows = static_cast<std::size_t>(q->RowCount());
  const auto cols = static_cast<std::size_t>(q->ColCount());
  for (std::size_t index : ControlCellsByColumn()) {
    if (index >= CellList.size() || index / cols >= rows) continue;
    const TCell& cell = CellList[index];
    if (controls_detail::Control(cell, Kind) != control) continue;
    col = cell.Col;
    row = cell.Row;
    return true;
  }
  return false;
}

bool TCalcoraPrivate::LocateControlCell(const TControl& Sender, TCellControlKind Kind, TMoveOrder order,
                                 Longint& col, Longint& row) {
  if (FindControlCell(&Sender, Kind, col, row)) {
    MoveCurrentTo(col, row, order);
    return true;
  }
  // Not in a cell of this grid: the default name's shape, …col<c>row<r>.
  const std::string& name = Sender.Name();
  const std::size_t p = name.find("col");
  const std::size_t rowAt = name.find("row");
  const bool shaped = p != std::string::npos && rowAt != std::string::npos && rowAt >= p + 3;
  col = StrToInt(shaped ? std::string_view(name).substr(p + 3, rowAt - p - 3) : std::string_view());
  row = StrToInt(rowAt != std::string::npos ? std::string_view(name).substr(rowAt + 3) : std::string_view());
  return false;
}

void TCalcoraPrivate::CaptureControlCell(const TControl& Sender, TCellControlKind Kind) {
  // The control holds its new state already: the undo step takes the one it had.
  Longint col = 0, row = 0;
  if (FUndo->Recording() && FindControlCell(&Sender, Kind, col, row)) FUndo->Capture(col, row, true);
}

// ---------------------------------------------------------------------------
// 2. Buttons and check boxes
// ---------------------------------------------------------------------------

void TCalcoraPrivate::CellButtonClick(TButton& Sender) {
  const TCalcora::TEventHold hold(*q);
  Longint col = 0, row = 0;
  LocateControlCell(Sender, TCellControlKind::Button, TMoveOrder::None, col, row);
  // Copies: the handler may take the button away. The signal, sent after the event,
  // is queued first: its cell follows what the handler does to the sheet.
  const std::string name = Sender.Name(), caption = Sender.Caption();
  NoteControlSignal(TPendingSignal::TKind::Button, col, row, name, caption);
  Fire(q->OnButtonClick, col, row, name, caption);
}

// A control was entered: its cell becomes current (in `onFinding` order when it was
// found in a cell, column first when its name told the cell), and it keeps the focus.
// The grid's own focus moves, and an entry into the cell that is current or being
// entered, move nothing: the move there is made or under way.
void TCalcoraPrivate::EnterCellControl(TControl& Sender, TCellControlKind Kind, TMoveOrder onFinding) {
  if (FOwnFocusMoves > 0) return;
  const TCalcora::TEventHold hold(*q);
  Longint col = 0, row = 0;
  const bool found = LocateControlCell(Sender, Kind, TMoveOrder::None, col, row);
  const std::pair<Longint, Longint> cell{col, row};
  if (std::find(FEntering.begin(), FEntering.end(), cell) != FEntering.end()) return;
  // The move's handlers may take the control away (and let its deletion run).
  const QPointer<QWidget> alive = dynamic_cast<QWidget*>(&Sender);
  MoveCurrentTo(col, row, found ? onFinding : TMoveOrder::ColFirst);
  if (alive && Sender.Enabled() && Sender.Visible()) {
    const QScopedValueRollback own(FOwnFocusMoves, FOwnFocusMoves + 1);
    Sender.SetFocus();
  }
}

void TCalcoraPrivate::CellButtonEnter(TButton& Sender) {
  EnterCellControl(Sender, TCellControlKind::Button, TMoveOrder::ColFirst);
}

void TCalcoraPrivate::CellCheckBoxClick(TCheckBox& Sender) {
  const TCalcora::TEventHold hold(*q);
  CaptureControlCell(Sender, TCellControlKind::CheckBox);
  Longint col = 0, row = 0;
  LocateControlCell(Sender, TCellControlKind::CheckBox, TMoveOrder::None, col, row);
  const std::string name = Sender.Name();
  const bool checked = Sender.Checked();
  NoteControlSignal(TPendingSignal::TKind::CheckBox, col, row, name, {}, checked);
  Fire(q->OnCheckClick, col, row, name, checked);
  MoveCurrentTo(col, row, TMoveOrder::ColFirst);
}

// ---------------------------------------------------------------------------
// 3. Combo boxes and spin edits
// ---------------------------------------------------------------------------

void TCalcoraPrivate::CellComboBoxEnter(TComboBox& Sender) {
  EnterCellControl(Sender, TCellControlKind::ComboBox, TMoveOrder::RowFirst);
}

void TCalcoraPrivate::CellSpinEditEnter(TSpinEdit& Sender) {
  EnterCellControl(Sender, TCellControlKind::SpinEdit, TMoveOrder::RowFirst);
}

// The value of a combo box or spin edit becomes the cell's entry, then is computed.
void TCalcoraPrivate::WriteControlValue(Longint col, Longint row, const std::string& value,
                                 bool modified) {
  TouchCell(col, row);
  q->SetCells(col, row, value);
  TCell* cell = q->Cell(col, row);
  if (cell == nullptr) return;
  PutEntryTexts(*cell, col, row, value);
  if (modified) cell->Modified = true;
  q->CalculateCell(col, row);
  if (FCalcOnChange) q->Recalculate();
}

bool TCalcoraPrivate::ControlCellAfterHandlers(const TControl* control, TCellControlKind Kind,
                                        std::uint64_t& structure, Longint& col, Longint& row) {
  const bool cellsStayed = structure == FStructure;
  structure = FStructure;
  return FindControlCell(control, Kind, col, row) || cellsStayed;
}

// The move of the current cell and the event run the program's handlers, which may
// move the control's cell, take the control out or let its deletion run: the control
// is held by a guard, its name and value are copied, and its cell is found again after
// each handler. A control that is gone gives the value read before the move. `read`
// gives the control's value, `event` fires the program's event with it, and `entry`
// makes it the cell's entry text.
template <typename Control, typename Read, typename Event, typename Entry>
void TCalcoraPrivate::ControlValueChanged(Control& Sender, TCellControlKind Kind, Read read,
                                          Event event, Entry entry, bool modified) {
  if (FRenaming) return;  // a text following a rename is no change of the value
  const TCalcora::TEventHold hold(*q);
  CaptureControlCell(Sender, Kind);
  const QPointer<Control> control(&Sender);
  auto value = read(Sender);
  std::string name = Sender.Name();
  std::uint64_t structure = FStructure;
  Longint col = 0, row = 0;
  LocateControlCell(Sender, Kind, TMoveOrder::RowFirst, col, row);
  // A spin edit changed while the sheet is recalculated is not taken into the cell.
  if (Kind == TCellControlKind::SpinEdit && Recalculating) return;
  if (!ControlCellAfterHandlers(control, Kind, structure, col, row)) return;
  if (control) {
    value = read(*control);
    name = control->Name();
  }
  event(col, row, name, value);
  if (!ControlCellAfterHandlers(control, Kind, structure, col, row)) return;
  WriteControlValue(col, row, entry(value), modified);
}

void TCalcoraPrivate::CellComboBoxChange(TComboBox& Sender) {
  // Only a chosen item counts: text typed into the edit field gives the empty text.
  ControlValueChanged(
      Sender, TCellControlKind::ComboBox,
      [](const TComboBox& box) {
        const int selected = box.ItemIndex();
        return selected >= 0 ? box.Item(selected) : std::string();
      },
      [this](Longint col, Longint row, const std::string& name, const std::string& chosen) {
        NoteControlSignal(TPendingSignal::TKind::ComboBox, col, row, name, chosen);
        Fire(q->OnComboChange, col, row, name, chosen);
      },
      [](const std::string& chosen) { return chosen; }, false);
}

void TCalcoraPrivate::CellSpinEditChange(TSpinEdit& Sender) {
  ControlValueChanged(
      Sender, TCellControlKind::SpinEdit, [](const TSpinEdit& spin) { return spin.Value(); },
      [this](Longint col, Longint row, const std::string& name, Longint value) {
        NoteControlSignal(TPendingSignal::TKind::SpinEdit, col, row, name, {}, false, value);
        Fire(q->OnSpinChange, col, row, name, value);
      },
      [](Longint value) { return std::to_string(value); }, true);
}

}  // namespace calcora
