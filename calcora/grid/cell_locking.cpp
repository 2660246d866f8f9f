// Cell locking and hiding. A locked cell refuses to become the current cell (the
// check is in SelectCell) and opens no editor, current or not; a hidden row or column has size 0 and keeps its cells.
// The lock loops take their bounds once and include the header cells.
#include "calcora/grid/grid_p.h"

namespace calcora {

void TCalcora::LockCell(Longint Col, Longint Row) {
  const TEventHold hold(*this);
  if (Col >= 0 && Col < ColCount()) d->FUndo->Capture(Col, Row);
  if (TCell* cell = Cell(Col, Row)) cell->Locked = true;
}

bool TCalcora::CanEditCell(Longint ACol, Longint ARow) {
  // Locking the current cell makes it read-only at once (an editor open then stays).
  const TCell* cell = Cell(ACol, ARow);
  return !(cell && cell->Locked) && TStringGrid::CanEditCell(ACol, ARow);
}

void TCalcora::LockCol(Longint Col) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkCol(Col, 0, [&](Longint c, Longint r) { LockCell(c, r); });
}

void TCalcora::LockRow(Longint Row) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkRow(Row, 0, [&](Longint c, Longint r) { LockCell(c, r); });
}

void TCalcora::UnlockCell(Longint Col, Longint Row) {
  // An untouched cell is unlocked already: no record is made for it.
  if (Col < 0 || Col >= ColCount()) return;
  const TEventHold hold(*this);
  if (TCell* cell = d->FindRecord(Col, Row); cell && cell->Locked) {
    d->FUndo->Capture(Col, Row);
    cell->Locked = false;
  }
}

void TCalcora::UnlockCol(Longint Col) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkCol(Col, 0, [&](Longint c, Longint r) { UnlockCell(c, r); });
}

void TCalcora::UnlockAllCells() {
  // Only records can be locked: every grid cell's is unlocked.
  if (Designing()) return;
  const TEventHold hold(*this);
  const Longint cols = ColCount(), rows = RowCount();
  if (d->FUndo->Recording()) {
    std::vector<std::pair<Longint, Longint>> locked;
    d->CellList.ForEach([&](const TCell& cell) {
      if (cell.Locked && cell.Col < cols && cell.Row < rows) locked.emplace_back(cell.Col, cell.Row);
    });
    for (auto [c, r] : locked) d->FUndo->Capture(c, r);
  }
  d->CellList.ForEach([&](TCell& cell) {
    if (cell.Col < cols && cell.Row < rows) cell.Locked = false;
  });
}

// The base grid reports the size change (RowHeightsChanged / ColWidthsChanged), whose
// extension moves the controls of the hidden row or column with their cells.
void TCalcora::HideRow(Longint Row) {
  const TEventHold hold(*this);
  if (Row >= 0 && Row < RowCount()) SetRowHeights(Row, 0);
}

void TCalcora::HideCol(Longint Col) {
  const TEventHold hold(*this);
  if (Col >= 0 && Col < ColCount()) SetColWidths(Col, 0);
}

}  // namespace calcora
