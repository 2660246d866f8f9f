// TStringGrid, part 4 of 4: repaints, and the rows an insert or delete moves on screen.
//
// Every repaint the grid asks for goes through RepaintView, RepaintArea or UpdateCell,
// so that an insert or delete can hold them: MoveRowsDrawn finds whether the drawn
// rows may simply move (RowsMoveFor), runs the change with the repaints held, then
// moves the pixels of the rows after the changed one by a row and repaints what the
// move does not show (ShowRowsMoved). A full repaint of a big view costs more than the
// change's own work; the move paints about one row.
//
// Call flow: MoveRowsDrawn → RowsMoveFor → change() with drawnHold set →
// ShowRowsMoved → QWidget::scroll + the rows drawn by position + the held cells.
#include <QScopedValueRollback>
#include <algorithm>

#include "calcora/ui/inplace_edit.h"
#include "calcora/ui/string_grid.h"
#include "calcora/ui/string_grid_p.h"

namespace calcora {

void TStringGridPrivate::RepaintView(bool structural) {
  if (drawnHold) {
    if (structural) return;
    drawnHold->all = true;
  }
  q->viewport()->update();
}

void TStringGridPrivate::RepaintArea(const QRect& area) {
  if (drawnHold) drawnHold->all = true;
  q->viewport()->update(area);
}

void TStringGridPrivate::UpdateCell(TGridCoord cell) {
  // A hidden view repaints nothing (update() ignores it): a sheet filled before it is
  // shown does not place each cell.
  if (!drawnHold && !q->viewport()->isVisible()) return;
  const TRect r = q->CellRect(cell.X, cell.Y);
  if (r.IsEmpty()) return;
  const QRect area(r.Left, r.Top, r.Width(), r.Height());
  if (drawnHold)
    drawnHold->cells.push_back(area);
  else
    q->viewport()->update(area);
}

std::optional<TStringGridPrivate::TRowsMove> TStringGridPrivate::RowsMoveFor(Longint row, int by) const {
  const QWidget* view = q->viewport();
  // Drag feedback and the editor sit over cells at fixed places; a handler may draw a
  // cell by its position; pixels do not move while a paint is under way.
  const bool busy = (state != TGridState::Normal && state != TGridState::Selecting) || editing ||
                    (editor && editor->isVisible()) || q->OnDrawCell ||
                    view->testAttribute(Qt::WA_WState_InPaintEvent) ||
                    q->window()->testAttribute(Qt::WA_WState_InPaintEvent);
  if (busy || (by != 1 && by != -1) || !view->isVisible() || row < fixedRows || row >= rows.Count())
    return std::nullopt;
  // The changed row, or the first one shown when it lies above the view.
  const Longint first = std::max(row, topRow);
  int top = 0;
  if (!StartInView(TAxisKind::Rows, first, top)) return std::nullopt;
  // The rows from there to one past the view move by one pitch only if all share it.
  const int pitch = rows.Extent(first);
  if (pitch <= 0 || !EqualPitches(first, top, pitch, ViewExtent(TAxisKind::Rows) + pitch)) return std::nullopt;
  return TRowsMove{.first = first,
                   .by = by,
                   .top = top,
                   .pitch = pitch,
                   .topRow = topRow,
                   .leftCol = leftCol,
                   .current = current,
                   .anchor = anchor,
                   .colsTotal = cols.Total()};
}

bool TStringGridPrivate::EqualPitches(Longint first, int top, int pitch, int end) const {
  for (Longint k = first; k < rows.Count() && top + (k - first) * std::int64_t{pitch} < end; ++k)
    if (rows.Extent(k) != pitch) return false;
  return true;
}

void TStringGridPrivate::ShowRowsMoved(const TRowsMove& move, const TDrawnHold& hold) {
  QWidget* view = q->viewport();
  const int w = view->width(), h = ViewExtent(TAxisKind::Rows);
  const bool same = !hold.all && view->isVisible() && topRow == move.topRow && leftCol == move.leftCol &&
                    current == move.current && anchor == move.anchor && cols.Total() == move.colsTotal &&
                    EqualPitches(move.first, move.top, move.pitch, h);
  if (!same) {
    view->update();
    return;
  }
  // The rows from the first moved one to the end of the view move a row up (a delete)
  // or down (an insert); the view repaints the row that comes in.
  view->scroll(0, move.by * move.pitch, QRect(0, move.top, w, h - move.top));
  // A moved row now shows the selection and focus its old place had: repaint the rows
  // whose state differs from their old place's, those the range covers and the one
  // beside it that the move brought in or out.
  const Longint from = std::max(move.first, std::min(current.Y, anchor.Y) + std::min(move.by, 0));
  const Longint to = std::max(current.Y, anchor.Y) + std::max(move.by, 0);
  if (from <= to) {
    const std::int64_t y0 = move.top + (from - move.first) * std::int64_t{move.pitch};
    const std::int64_t y1 = std::min<std::int64_t>(h, move.top + (to - move.first + 1) * std::int64_t{move.pitch});
    if (y0 < y1) view->update(QRect(0, static_cast<int>(y0), w, static_cast<int>(y1 - y0)));
  }
  for (const QRect& cell : hold.cells) view->update(cell);
}

void TStringGrid::MoveRowsDrawn(Longint Row, int By, bool RowsKeepLook,
                                const std::function<void()>& change) {
  const auto move = RowsKeepLook && !d->drawnHold ? d->RowsMoveFor(Row, By) : std::nullopt;
  if (!move) {
    change();
    return;
  }
  // What waits to be painted in the moved area moves along with it (Qt's scroll).
  TStringGridPrivate::TDrawnHold hold;
  try {
    const QScopedValueRollback release(d->drawnHold, &hold);  // was null: see above
    change();
  } catch (...) {
    viewport()->update();
    throw;
  }
  d->ShowRowsMoved(*move, hold);
}

}  // namespace calcora
