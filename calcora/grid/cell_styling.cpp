// Cell styling: font, alignment, brush and number format, for one cell, a column or
// a row. The per-cell method does the work; the column and row methods run it for
// each cell, taking their bounds once at the start.
//
// Sections:
//   1. Per-cell methods — range check, lookup, the change, a repaint request.
//   2. Column and row methods — the loops (the brush loops skip the header cells).
#include "calcora/grid/grid_p.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Per-cell methods
// ---------------------------------------------------------------------------

void TCalcora::SetCellFont(Longint Col, Longint Row, const TFont& AFont) {
  const TEventHold hold(*this);
  d->FUndo->Capture(Col, Row);
  if (TCell* cell = d->CellInGrid(Col, Row)) {
    cell->Font = AFont;  // a copy: the caller's font stays the caller's
    Invalidate();
  }
}

void TCalcora::SetCellAlignment(Longint Col, Longint Row, TAlignment Value) {
  const TEventHold hold(*this);
  d->FUndo->Capture(Col, Row);
  if (TCell* cell = d->CellInGrid(Col, Row)) {
    cell->Alignment = Value;
    Invalidate();
  }
}

void TCalcora::SetCellBrush(Longint Col, Longint Row, const TBrush& ABrush) {
  const TEventHold hold(*this);
  d->FUndo->Capture(Col, Row);
  if (TCell* cell = d->CellInGrid(Col, Row)) {
    cell->Brush = ABrush;
    Invalidate();
  }
}

void TCalcora::SetCellFormat(Longint Col, Longint Row, TFloatFormat Format,
                             std::int16_t Decimals) {
  const TEventHold hold(*this);
  d->FUndo->Capture(Col, Row);
  TCell* cell = d->CellInGrid(Col, Row);
  if (!cell) return;
  d->TouchCell(Col, Row);
  cell->Format = Format;
  cell->Decimals = Decimals;
  d->NoteCellChanged(Col, Row);  // its own result and every sum reading it
  const bool pending = cell->Modified;
  CalculateCell(Col, Row);
  // Only a computed cell's text is its value: an uncomputed current cell may show
  // its formula's source, which must not become what the cell shows once left.
  cell = Cell(Col, Row);  // handlers run by the computation may have reshaped the sheet
  if (cell && pending && !cell->Modified) {
    cell->CellValue = Cells(Col, Row);
    d->NoteEntryWritten(Col, Row);
  }
  Invalidate();
}

// ---------------------------------------------------------------------------
// 2. Column and row methods
// ---------------------------------------------------------------------------

void TCalcora::SetColFont(Longint Col, const TFont& AFont) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkCol(Col, 0, [&](Longint c, Longint r) { SetCellFont(c, r, AFont); });
}

void TCalcora::SetRowFont(Longint Row, const TFont& AFont) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkRow(Row, 0, [&](Longint c, Longint r) { SetCellFont(c, r, AFont); });
}

void TCalcora::SetColAlignment(Longint Col, TAlignment Value) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkCol(Col, 0, [&](Longint c, Longint r) { SetCellAlignment(c, r, Value); });
}

void TCalcora::SetRowAlignment(Longint Row, TAlignment Value) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkRow(Row, 0, [&](Longint c, Longint r) { SetCellAlignment(c, r, Value); });
}

void TCalcora::SetColBrush(Longint Col, const TBrush& ABrush) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkCol(Col, FixedRows(), [&](Longint c, Longint r) { SetCellBrush(c, r, ABrush); });
}

void TCalcora::SetRowBrush(Longint Row, const TBrush& ABrush) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkRow(Row, FixedCols(), [&](Longint c, Longint r) { SetCellBrush(c, r, ABrush); });
}

void TCalcora::SetColFormat(Longint Col, TFloatFormat Format, std::int16_t Decimals) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkCol(Col, 0, [&](Longint c, Longint r) { SetCellFormat(c, r, Format, Decimals); });
}

void TCalcora::SetRowFormat(Longint Row, TFloatFormat Format, std::int16_t Decimals) {
  const TEventHold hold(*this);  // the line is one undo step
  d->WalkRow(Row, 0, [&](Longint c, Longint r) { SetCellFormat(c, r, Format, Decimals); });
}

}  // namespace calcora
