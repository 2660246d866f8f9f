// Cell drawing: every cell painted with its own record's look.
//
// Sections:
//   1. DrawCell — the base step's fill and text, then (guarded) the cell's own look,
//      then the selection tint over a cell's own brush, then the base grid's OnDrawCell.
//   2. PaintCellLook — bitmap, or brush (the selection colours for a selected cell on
//      the window brush), text and outline, then the canvas back to the saved font,
//      pen and brush.
//   3. DrawCellSide — one side of a cell's outline.
//
// Call flow: TStringGrid paint → for each cell in view: DrawCell → DefaultDrawCell
// (default fill and text) → PaintCellLook → highlight → OnDrawCell → (base grid)
// focus rectangle.
#include <QColor>
#include <QPainter>
#include <exception>

#include "calcora/grid/grid_p.h"
#include "calcora/ui/events.h"

namespace calcora {

namespace {

// Selected cells other than the current one: the palette's highlight laid over the
// cell's own look, translucent so that the cell's brush and text still show.
void HighlightSelection(TCanvas& canvas, const TRect& rect) {
  QPainter* painter = canvas.Painter();
  if (!painter) return;
  QColor highlight = canvas.Resolve(clHighlight);
  highlight.setAlpha(96);
  painter->fillRect(rect.Left, rect.Top, rect.Width(), rect.Height(), highlight);
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. DrawCell
// ---------------------------------------------------------------------------

void TCalcora::DrawCell(Longint ACol, Longint ARow, const TRect& ARect, TGridDrawState AState) {
  // An untouched cell is painted as its record would be, without making one.
  TCell scratch;
  const TCell* cell = ACol < 0 || ACol >= ColCount() ? nullptr : d->ReadRecord(ACol, ARow, scratch);
  if (!cell) {
    TStringGrid::DrawCell(ACol, ARow, ARect, AState);
    return;
  }
  DefaultDrawCell(ACol, ARow, ARect);
  const bool selected = (AState & gdSelected) && !(AState & gdFocused);
  bool tint = selected;
  // A failure in one cell must not stop the paint of the others: the cell is left
  // as far as it got, and the canvas is not reset for it.
  try {
    tint = !d->PaintCellLook(*cell, ACol, ARow, ARect, selected) && selected;
  } catch (const std::exception&) {
    // Swallowed: painting goes on.
  }
  if (tint) HighlightSelection(Canvas(), ARect);
  d->DrawEntryMark(ACol, ARow, ARect);
  // Last, so that what the handler draws is not painted over.
  Fire(OnDrawCell, ACol, ARow, ARect, AState);
}

// ---------------------------------------------------------------------------
// 2. PaintCellLook
// ---------------------------------------------------------------------------

bool TCalcoraPrivate::PaintCellLook(const TCell& cell, Longint ACol, Longint ARow, const TRect& ARect,
                                    bool selected) {
  TCanvas& canvas = q->Canvas();
  if (cell.Bitmap) {
    if (FStretchBitmap)
      canvas.StretchDraw(ARect, *cell.Bitmap);
    else  // from the cell's leading corner: the right one right to left
      canvas.Draw(q->isRightToLeft() ? ARect.Right - cell.Bitmap->Width() : ARect.Left, ARect.Top, *cell.Bitmap);
    return false;
  }
  canvas.Brush = cell.Brush;
  canvas.Font = cell.Font;
  // A cell on the window brush shows the selection in the palette's (or style sheet's)
  // selection colours; a brush of the cell's own stays visible under a tint instead.
  const bool selectionColours = selected && cell.Brush.Color == clWindow && cell.Brush.Style == bsSolid;
  if (selectionColours) {
    canvas.Brush.Color = clHighlight;
    if (cell.Font.Color() == clWindowText) canvas.Font.SetColor(clHighlightText);
  }

  const std::string& text = q->Cells(ACol, ARow);
  const int tw = canvas.TextWidth(text);
  const int th = canvas.TextHeight(text);
  const int y = ARect.Bottom - 1 - th;  // the text stands on the cell's bottom edge
  int x = 0;
  switch (cell.Alignment) {
    case taRightJustify:
      x = ARect.Right - tw - cell.BorderWidth - 1;
      break;
    case taCenter:
      x = (ARect.Right - ARect.Left - cell.BorderWidth) / 2 + ARect.Left - tw / 2;
      break;
    case taLeftJustify:
    default:
      x = ARect.Left + cell.BorderWidth;
      break;
  }
  // Right to left, the text's box is mirrored in the cell: left justified is right.
  if (q->isRightToLeft()) x = ARect.Left + ARect.Right - (x + 1) - tw - 1;
  canvas.FillRect(ARect);
  if (!text.empty()) canvas.TextRect(ARect, x + 1, y, text);

  const TBorderSides sides = cell.BorderSides;
  if (sides.Contains(bdAll)) {
    for (TBorderSide side : {bdLeft, bdRight, bdTop, bdBottom}) DrawCellSide(side, cell, ARect);
  }
  for (TBorderSide side : {bdLeft, bdRight, bdBottom, bdTop}) {
    if (sides.Contains(side)) DrawCellSide(side, cell, ARect);
  }

  if (FSavedFont) canvas.Font = *FSavedFont;
  if (FSavedPen) canvas.Pen = *FSavedPen;
  if (FSavedBrush) canvas.Brush = *FSavedBrush;
  return selectionColours;
}

// ---------------------------------------------------------------------------
// 3. DrawCellSide
// ---------------------------------------------------------------------------

void TCalcoraPrivate::DrawCellSide(TBorderSide side, const TCell& cell, const TRect& rect) {
  TCanvas& canvas = q->Canvas();
  int w = cell.BorderWidth;
  if (w <= 0) w = 1;
  if (w > 2) w = 2;
  canvas.Pen.Color = cell.BorderColor;
  canvas.Pen.Width = w;
  canvas.Pen.Style = cell.BorderStyle;

  // A 2-pixel pen is centred on its line; the inset keeps the left and top lines inside.
  const int inset = (w == 2) ? 1 : 0;
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  const int lineEnd = q->GridLineWidth() > 0 ? R - 1 : R;
  switch (side) {
    case bdLeft:
      canvas.MoveTo(L + inset, T + 1);
      canvas.LineTo(L + inset, B - 1);
      break;
    case bdRight:
      canvas.MoveTo(R - 1, T + 1);
      canvas.LineTo(R - 1, B - 1);
      break;
    case bdTop:
      canvas.MoveTo(L + 1, T + inset);
      canvas.LineTo(lineEnd, T + inset);
      break;
    case bdBottom:
      canvas.MoveTo(L + 1, B - 1);
      canvas.LineTo(lineEnd, B - 1);
      break;
    default:
      break;
  }
  if (FSavedPen) canvas.Pen = *FSavedPen;
}

}  // namespace calcora
