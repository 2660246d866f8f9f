// Cell bitmaps: a cell's own copy of a picture, shown instead of its text
// (DrawCell, cell_drawing.cpp), with the row and column sized to it unless the grid
// stretches pictures over their cells.
//
// Call flow: PutBitMap / ClearBitmap → the record's Bitmap → sizes (ColWidthsChanged,
// RowHeightsChanged) → Invalidate → LayoutObjects.
#include <memory>

#include "calcora/grid/grid_p.h"

namespace calcora {

void TCalcora::PutBitMap(Longint Col, Longint Row, const TBitmap& Bitmap) {
  // The row and the column are sized as one change: a scroll handler runs after both.
  const TEventHold hold(*this);
  d->FUndo->Capture(Col, Row);
  TCell* cell = d->CellInGrid(Col, Row);
  if (cell == nullptr) return;
  cell->Bitmap = std::make_unique<TBitmap>(Bitmap);
  if (!d->FStretchBitmap) {
    SetRowHeights(Row, Bitmap.Height());
    SetColWidths(Col, Bitmap.Width());
  }
  Invalidate();
  d->LayoutObjects();
}

void TCalcora::ClearBitmap(Longint Col, Longint Row) {
  const TEventHold hold(*this);
  // An untouched cell has no bitmap to drop (its sizes are reset all the same).
  TCell scratch;
  if (!d->InGrid(Col, Row) || d->ReadRecord(Col, Row, scratch) == nullptr) return;
  if (TCell* cell = d->FindRecord(Col, Row)) {
    d->FUndo->Capture(Col, Row);
    cell->Bitmap.reset();
  }
  if (!d->FStretchBitmap) {
    SetRowHeights(Row, DefaultRowHeight());
    SetColWidths(Col, DefaultColWidth());
  }
  Invalidate();
  d->LayoutObjects();
}

}  // namespace calcora
