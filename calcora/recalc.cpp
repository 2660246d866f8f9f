// Recalculation of the whole sheet, and setting a cell's text from program code.
//
// Sections:
//   1. Recalculate: one sweep over the non-fixed cells in CalcOrder
//   2. SetCellText
//
// Call flow: SelectCell (CalcOnChange) / control handlers / host code -> Recalculate
//   -> CalculateCell (the current cell from its shown text, then every non-fixed cell
//   from its Formula); host code -> SetCellText -> CalculateCell.
#include <string>

#include "calcora/calcora.h"
#include "runtime/text.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Recalculate
// ---------------------------------------------------------------------------

void TCalcora::Recalculate() {
  // A pending entry in the selected cell is taken from its shown text first.
  CalculateCell(Col(), Row());

  // However the sweep ends (an error escaping a cell's calculation included), the flag
  // goes back to what it was, so later calculations work from the shown texts again.
  struct RestoreFlag {
    bool Saved = Recalculating;
    ~RestoreFlag() { Recalculating = Saved; }
  } restore;
  Recalculating = true;

  // The counts are read on every step: a handler fired by a cell may change the sheet.
  if (CalcOrder() == coRows) {
    for (Longint r = FixedRows(); r < RowCount(); ++r) {
      for (Longint c = FixedCols(); c < ColCount(); ++c) CalculateCell(c, r);
    }
  } else {
    for (Longint c = FixedCols(); c < ColCount(); ++c) {
      for (Longint r = FixedRows(); r < RowCount(); ++r) CalculateCell(c, r);
    }
  }
}

// ---------------------------------------------------------------------------
// 2. SetCellText
// ---------------------------------------------------------------------------

void TCalcora::SetCellText(Longint ACol, Longint ARow, const std::string& Text) {
  TCell* cell = InGrid(ACol, ARow) ? Cell(ACol, ARow) : nullptr;  // fixed cells included
  if (cell == nullptr) return;
  cell->Formula = CutText(Text);
  cell->Modified = true;
  SetCells(ACol, ARow, cell->Formula);
  // Computes this cell only: cells that refer to it keep their values until a sweep.
  CalculateCell(ACol, ARow);
}

}  // namespace calcora
