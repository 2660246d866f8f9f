// Cell bitmaps: a cell's own copy of a picture, shown instead of its text
// (DrawCell, cell_drawing.cpp), with the row and column sized to it unless the grid
// stretches pictures over their cells.
//
// Call flow: PutBitMap / ClearBitmap → the record's Bitmap → sizes (ColWidthsChanged,
// RowHeightsChanged) → Invalidate → LayoutObjects.
#include <memory>

#include "calcora/calcora.h"

namespace calcora {

void TCalcora::PutBitMap(Longint Col, Longint Row, const TBitmap& Bitmap) {
  // The row and the column are sized as one change: a scroll handler runs after both.
  const TEventHold hold(*this);
  TCell* cell = InGrid(Col, Row) ? Cell(Col, Row) : nullptr;
  if (cell == nullptr) return;
  cell->Bitmap = std::make_unique<TBitmap>(Bitmap);
  if (!FStretchBitmap) {
    SetRowHeights(Row, Bitmap.Height());
    SetColWidths(Col, Bitmap.Width());
  }
  Invalidate();
  LayoutObjects();
}

void TCalcora::ClearBitmap(Longint Col, Longint Row) {
  const TEventHold hold(*this);
  TCell* cell = InGrid(Col, Row) ? Cell(Col, Row) : nullptr;
  if (cell == nullptr) return;
  cell->Bitmap.reset();
  if (!FStretchBitmap) {
    SetRowHeights(Row, DefaultRowHeight());
    SetColWidths(Col, DefaultColWidth());
  }
  Invalidate();
  LayoutObjects();
}

}  // namespace calcora
