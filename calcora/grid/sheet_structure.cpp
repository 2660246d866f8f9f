// Sheet structure: adding, inserting, deleting and moving rows and columns, and
// emptying the sheet.
//
// Sections:
//   1. The structural-change guard.
//   2. One line (row or column) of either axis: added, inserted, deleted.
//   3. The public operations — AddCol, AddRow, InsertCol, InsertRow, DeleteRow,
//      DeleteCol.
//   4. Moves — RowMoved, ColumnMoved (a dragged header, or MoveRow/MoveColumn).
//   5. MakeNewSheet.
//
// Every change is one block move: the store moves a row slot (or one slot in each row
// holding records; a record learns its new place when next handed out), the base grid
// rotates its
// texts the same way, and the controls are renamed and laid out once. The result is
// the one of carrying the inserted or deleted row through the sheet one place at a
// time: row heights and column widths stay with their positions, except the height
// (width) a delete carries into the freed position and the sizes a drag moves.
//
// Call flow: InsertRow → InsertLine → Restructure(RowCount, store insert, texts) →
// ControlsMoved (RenameObjects, LayoutObjects). A dragged header → TStringGrid::MoveRow
// (sizes, current cell) → RowMoved → store and texts move → ControlsMoved → OnRowMoved.
//
// Each public operation holds the program's scroll event (TEventHold) from its start to
// its end: a shorter sheet that clamps the scroll position, or a size carried over, asks
// for it amid the change, and a handler that changes the sheet then (or raises an error)
// would meet a half-done change. It fires once the change is whole. After a direct count
// change the store may not match the grid (until records are rebuilt); a change then
// moves texts only, and the control index stays as the records do.
#include <algorithm>
#include <vector>

#include <QScopedValueRollback>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/cell_controls_detail.h"
#include "calcora/ui/events.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. The structural-change guard
// ---------------------------------------------------------------------------

template <typename Change, typename Map>
bool TCalcoraPrivate::Restructure(Change change, Map map) {
  // The control index is remapped position by position (map(c, r) moves a cell's
  // column and row as the change moves its record; a negative one drops it), not
  // rebuilt by a sweep of the store. Positions are the store's own, before the change
  // and after it.
  std::vector<std::pair<Longint, Longint>> holders;
  holders.reserve(FControlCells.size());
  const auto oldCols = static_cast<std::size_t>(std::max<Longint>(CellList.ColCount(), 1));
  for (std::size_t index : FControlCells)
    if (const TCell* cell = CellList.Find(KeyCol(index, oldCols), KeyRow(index, oldCols));
        index < CellList.size() && cell && controls_detail::HoldsControl(*cell))
      holders.emplace_back(KeyCol(index, oldCols), KeyRow(index, oldCols));
  const bool outer = FRestructuring == 0;
  const bool withRecords = StoreComplete();
  if (outer) FLayoutPending = false;
  {
    const QScopedValueRollback depth(FRestructuring, FRestructuring + 1);
    change();
  }
  InvalidateRecalc();  // records moved: what the sweep knew of them is void
  RemapEntryMarks(map);
  if (!withRecords) {
    AdoptMovedTexts();
    CellList.AllUnsure();  // the texts moved without their records
  }
  FControlCells.clear();
  const auto cols = static_cast<std::size_t>(CellList.ColCount());
  bool lost = false;
  for (auto [c, r] : holders) {
    map(c, r);
    if (c < 0 || r < 0) continue;
    const std::size_t index = CellKeyOf(c, r, cols);
    if (const TCell* cell = CellList.Find(c, r); cell && controls_detail::HoldsControl(*cell))
      FControlCells.push_back(index);
    else
      lost = true;
  }
  std::sort(FControlCells.begin(), FControlCells.end());
  FLayoutOrderStale = true;
  if (FFormulaShownAt) {
    auto& [c, r] = *FFormulaShownAt;
    map(c, r);
    if (c < 0 || r < 0) FFormulaShownAt.reset();
  }
  if (outer) ShowValueWhereFormulaLeft();
  // A record that did not go where the map said: the index is found again.
  if (lost) ReindexControls();
  const bool asked = outer && FLayoutPending;
  if (outer) FLayoutPending = false;
  return asked;
}

void TCalcoraPrivate::AdoptMovedTexts() {
  if (q->Designing()) return;
  const Longint cols = std::min(CellList.ColCount(), q->ColCount());
  const Longint rows = std::min(CellList.RowCount(), q->RowCount());
  for (Longint r = 0; r < rows; ++r)
    for (Longint c = 0; c < cols; ++c)
      if (!q->Cells(c, r).empty()) MakeRecord(c, r);
}

void TCalcoraPrivate::ShowValueWhereFormulaLeft() {
  if (!FFormulaShownAt || *FFormulaShownAt == std::pair{q->Col(), q->Row()}) return;
  const auto [c, r] = *FFormulaShownAt;
  FFormulaShownAt.reset();
  // Unless something else was put on show there meanwhile (typed text, a computation).
  const TCell* cell = FindRecord(c, r);
  if (cell && !cell->Modified && (cell->CellType == ctformula || cell->CellType == ctdate || cell->CellType == cttime) &&
      q->Cells(c, r) == cell->Formula)
    q->SetCells(c, r, cell->CellValue);
}

void TCalcoraPrivate::ControlsMoved() {
  RenameObjects();
  LayoutObjects();
}

// ---------------------------------------------------------------------------
// 2. One row or column (a line) of either axis
// ---------------------------------------------------------------------------

Longint TCalcoraPrivate::LineCount(TAxisKind Axis) const {
  return Axis == TAxisKind::Rows ? q->RowCount() : q->ColCount();
}

Longint TCalcoraPrivate::FixedLines(TAxisKind Axis) const {
  return Axis == TAxisKind::Rows ? q->FixedRows() : q->FixedCols();
}

void TCalcoraPrivate::SetLineCount(TAxisKind Axis, Longint Count) {
  // A size refused raises here, so each change sets the count before anything moves.
  if (Axis == TAxisKind::Rows)
    q->SetRowCount(Count);
  else
    q->SetColCount(Count);
}

int TCalcoraPrivate::LineSize(TAxisKind Axis, Longint Index) const {
  return Axis == TAxisKind::Rows ? q->RowHeights(Index) : q->ColWidths(Index);
}

void TCalcoraPrivate::SetLineSize(TAxisKind Axis, Longint Index, int Size) {
  if (Axis == TAxisKind::Rows)
    q->SetRowHeights(Index, Size);
  else
    q->SetColWidths(Index, Size);
}

void TCalcoraPrivate::InsertLineRecords(TAxisKind Axis, Longint At) {
  // The new cells' records are made as the last line's would be (its fixed colour
  // depends on it), with the settings of now, whenever they are made.
  const Longint last = LineCount(Axis) - 1;
  const TCellTemplate now = CurrentTemplate();
  if (Axis == TAxisKind::Rows)
    CellList.InsertRow(At, now, last < q->FixedRows(), q->FixedCols());
  else
    CellList.InsertCol(At, now, last < q->FixedCols(), q->FixedRows());
}

void TCalcoraPrivate::ShiftLineTexts(TAxisKind Axis, Longint From, Longint To) {
  if (Axis == TAxisKind::Rows)
    q->ShiftRowTexts(From, To);
  else
    q->ShiftColTexts(From, To);
}

void TCalcoraPrivate::AddLine(TAxisKind Axis) {
  const TCalcora::TEventHold hold(*q);
  const Longint count = LineCount(Axis);
  const bool records = StoreComplete();
  FUndo->BeginInsert(Axis, count);
  // The new line ends the sheet, so no existing record changes its place.
  const bool layout = Restructure(
      [&] {
        SetLineCount(Axis, count + 1);
        if (records) InsertLineRecords(Axis, count);
      },
      [](Longint&, Longint&) {});
  NoteLinesInserted(Axis, count, 1);
  FUndo->EndLine();
  if (layout) LayoutObjects();
}

namespace {

// The canvas takes the saved pen, brush and font, so new records copy the default brush.
void PutSavedObjects(TCanvas& canvas, const TPen* pen, const TBrush* brush, const TFont* font) {
  if (pen) canvas.Pen = *pen;
  if (brush) canvas.Brush = *brush;
  if (font) canvas.Font = *font;
}

}  // namespace

void TCalcoraPrivate::InsertLine(TAxisKind Axis, Longint Position) {
  if (Position < 0) return;
  const TCalcora::TEventHold hold(*q);
  const Longint count = LineCount(Axis);
  // The new line is made last and carried back until it stands at Position, but never
  // past the old last line: that one always moves.
  const Longint at = std::min(Position, count - 1);
  PutSavedObjects(q->Canvas(), q->SavedPen(), q->SavedBrush(), q->SavedFont());
  auto insert = [&] {
    FUndo->BeginInsert(Axis, at);
    InsertLineAt(Axis, at);
    FUndo->EndLine();
  };
  // The rows that moved down keep their look: their pixels move where the view allows.
  if (Axis == TAxisKind::Rows)
    q->MoveRowsDrawn(at, 1, RowsKeepLook(at, false), insert);
  else
    insert();
  ControlsMoved();
}

void TCalcoraPrivate::InsertLineAt(TAxisKind Axis, Longint At) {
  const Longint count = LineCount(Axis);
  const bool records = StoreComplete();
  Restructure(
      [&] {
        SetLineCount(Axis, count + 1);
        if (records) InsertLineRecords(Axis, At);
        ShiftLineTexts(Axis, count, At);
      },
      [&](Longint& c, Longint& r) {
        Longint& p = Pick(Axis, c, r);
        if (records && p >= At) ++p;
      });
  NoteLinesInserted(Axis, At, 1);
}

void TCalcoraPrivate::ClearDeletedCell(Longint Col, Longint Row) {
  if (FindRecord(Col, Row) || !q->Cells(Col, Row).empty()) FUndo->Capture(Col, Row);
  q->RemoveButton(Col, Row);
  q->RemoveSpinEdit(Col, Row);
  q->RemoveCheckBox(Col, Row);
  q->RemoveComboBox(Col, Row);
  if (const TCell* cell = FindRecord(Col, Row); cell && cell->Bitmap) q->ClearBitmap(Col, Row);
  if (TCell* cell = FindRecord(Col, Row)) {
    cell->Formula.clear();
    cell->CellValue.clear();
  }
  q->SetCells(Col, Row, std::string());
}

bool TCalcoraPrivate::RowsKeepLook(Longint Row, bool Deleted) const {
  // A control is a widget of its own over the cells; a bitmap cleared resets sizes.
  if (!FControlCells.empty() || q->Designing()) return false;
  for (Longint c = 0; Deleted && c < q->ColCount(); ++c)
    if (const TCell* cell = FindRecord(c, Row); cell && (cell->Bitmap || controls_detail::HoldsControl(*cell)))
      return false;
  return true;
}

bool TCalcoraPrivate::LineDeletable(TAxisKind Axis, Longint Position) const {
  const Longint count = LineCount(Axis);
  // The last scrollable line stays.
  return FixedLines(Axis) + 1 != count && Position <= count - 1 && Position >= FixedLines(Axis);
}

void TCalcoraPrivate::DeleteLine(TAxisKind Axis, Longint Position) {
  const TCalcora::TEventHold hold(*q);
  if (!LineDeletable(Axis, Position)) return;
  auto remove = [&] {
    ClearDeletedLine(Axis, Position);
    // A removed control may have given the focus away, and the handlers that ran may
    // have changed the sheet: the counts are read again.
    if (!LineDeletable(Axis, Position)) return;
    FUndo->BeginDelete(Axis, Position);
    RemoveLine(Axis, Position);
    FUndo->EndLine();
  };
  // Most of a row delete's cost on screen is repainting the view: the rows that moved
  // up keep their look, so their pixels move instead where the view allows it.
  if (Axis == TAxisKind::Rows)
    q->MoveRowsDrawn(Position, -1, RowsKeepLook(Position, true), remove);
  else
    remove();
  ControlsMoved();
}

void TCalcoraPrivate::ClearDeletedLine(TAxisKind Axis, Longint Position) {
  for (Longint i = LineCount(Across(Axis)) - 1; i >= 0; --i) {
    if (Axis == TAxisKind::Rows) {
      ClearDeletedCell(i, Position);
      continue;
    }
    // No cell may become current while a cell of the column is being cleared.
    const QScopedValueRollback deleting(DeletingColumn, true);
    ClearDeletedCell(Position, i);
  }
}

void TCalcoraPrivate::RemoveLine(TAxisKind Axis, Longint Position) {
  const Longint count = LineCount(Axis);
  const int carried = Position < count - 1 ? LineSize(Axis, Position + 1) : 0;
  const bool records = StoreComplete();
  Restructure(
      [&] {
        ShiftLineTexts(Axis, Position, count - 1);  // the cleared line goes last and is dropped
        SetLineCount(Axis, count - 1);
        if (records) RemoveLineRecords(Axis, Position);
      },
      [&](Longint& c, Longint& r) {
        Longint& p = Pick(Axis, c, r);
        if (records) p = p == Position ? -1 : p > Position ? p - 1 : p;
      });
  NoteLinesRemoved(Axis, Position, 1);
  if (carried > 0) SetLineSize(Axis, Position, carried);
}

void TCalcoraPrivate::RemoveLineRecords(TAxisKind Axis, Longint Position) {
  // The moved cells show their computed texts; most do already. An entry not yet taken
  // (typed, or failed and kept on show) stays on show with its record: its old value
  // over it would pass for the entry's result. A cell without a record shows nothing
  // (a text makes the record), so only the moved records are looked at, and of those
  // only the ones the store marks unsure: a record showing its value shows it still,
  // its text having moved with it. The store's pass (shared among threads) only finds
  // the rows where some cell must change.
  std::vector<char> staleRows(static_cast<std::size_t>(CellList.RowCount()));
  auto check = [&](Longint c, Longint r, const TCell& cell) {
    if (q->Cells(c, r) == cell.CellValue) return false;
    if (!cell.Modified) staleRows[static_cast<std::size_t>(r)] = 1;
    return true;
  };
  if (Axis == TAxisKind::Rows)
    CellList.RemoveRowChecking(Position, check);
  else
    CellList.RemoveColChecking(Position, check);
  const Longint firstMoved = Axis == TAxisKind::Rows ? 0 : Position;
  for (Longint r = 0; r < CellList.RowCount(); ++r)
    for (Longint c = firstMoved; staleRows[static_cast<std::size_t>(r)] && c < CellList.ColCount(); ++c)
      if (const TCell* cell = CellList.Find(c, r); cell && !cell->Modified && q->Cells(c, r) != cell->CellValue)
        q->SetCells(c, r, cell->CellValue);
}

// ---------------------------------------------------------------------------
// 3. The public operations
// ---------------------------------------------------------------------------

void TCalcora::AddCol() { d->AddLine(TAxisKind::Cols); }
void TCalcora::AddRow() { d->AddLine(TAxisKind::Rows); }
void TCalcora::InsertRow(Longint row) { d->InsertLine(TAxisKind::Rows, row); }
void TCalcora::DeleteRow(Longint row) { d->DeleteLine(TAxisKind::Rows, row); }
void TCalcora::DeleteCol(Longint column) { d->DeleteLine(TAxisKind::Cols, column); }

void TCalcora::InsertCol(Longint column) {
  const TEventHold hold(*this);
  d->InsertLine(TAxisKind::Cols, column);
  if (column < 0) return;
  // The new column's first scrollable cell becomes current, through the selection
  // check: column first, then row, each only when it differs.
  if (Col() != column) SetCol(column);
  if (Row() != FixedRows()) SetRow(FixedRows());
  d->LayoutObjects();
}

// ---------------------------------------------------------------------------
// 4. Moves
// ---------------------------------------------------------------------------

void TCalcora::RowMoved(Longint FromIndex, Longint ToIndex) {
  // The records shift exactly as the base step shifts the texts, over one place or
  // several, so every record stays under its text. Both have moved before the layout,
  // whose focus changes run handlers, and before OnRowMoved.
  const auto inStore = [&](Longint row) { return row >= 0 && row < d->CellList.RowCount() && d->CellList.ColCount() > 0; };
  if (d->StoreComplete() && FromIndex != ToIndex && inStore(FromIndex) && inStore(ToIndex)) {
    d->FUndo->Moved(TAxisKind::Rows, FromIndex, ToIndex);
    d->Restructure(
        [&] {
          d->CellList.MoveRow(FromIndex, ToIndex);
          ShiftRowTexts(FromIndex, ToIndex);
        },
        [&](Longint&, Longint& r) { r = MovedIndex(r, FromIndex, ToIndex); });
    d->NoteLineMoved(TAxisKind::Rows, FromIndex, ToIndex);
    d->ControlsMoved();
    Fire(OnRowMoved, FromIndex, ToIndex);
    return;
  }
  const bool withRecords = d->StoreComplete();
  // Without a record for each cell only the texts move.
  if (FromIndex != ToIndex && FromIndex >= 0 && ToIndex >= 0 && FromIndex < RowCount() &&
      ToIndex < RowCount())
    d->NoteLineMoved(TAxisKind::Rows, FromIndex, ToIndex);
  TStringGrid::RowMoved(FromIndex, ToIndex);
  if (!withRecords) d->AdoptMovedTexts();
}

void TCalcora::ColumnMoved(Longint FromIndex, Longint ToIndex) {
  const auto inStore = [&](Longint col) { return col >= 0 && col < d->CellList.ColCount() && d->CellList.RowCount() > 0; };
  if (d->StoreComplete() && FromIndex != ToIndex && inStore(FromIndex) && inStore(ToIndex)) {
    d->FUndo->Moved(TAxisKind::Cols, FromIndex, ToIndex);
    d->Restructure(
        [&] {
          d->CellList.MoveCol(FromIndex, ToIndex);
          ShiftColTexts(FromIndex, ToIndex);
        },
        [&](Longint& c, Longint&) { c = MovedIndex(c, FromIndex, ToIndex); });
    d->NoteLineMoved(TAxisKind::Cols, FromIndex, ToIndex);
    d->ControlsMoved();
    Fire(OnColumnMoved, FromIndex, ToIndex);
    return;
  }
  const bool withRecords = d->StoreComplete();
  if (FromIndex != ToIndex && FromIndex >= 0 && ToIndex >= 0 && FromIndex < ColCount() &&
      ToIndex < ColCount())
    d->NoteLineMoved(TAxisKind::Cols, FromIndex, ToIndex);
  TStringGrid::ColumnMoved(FromIndex, ToIndex);
  if (!withRecords) d->AdoptMovedTexts();
}

// ---------------------------------------------------------------------------
// 5. MakeNewSheet
// ---------------------------------------------------------------------------

void TCalcora::MakeNewSheet() {
  const TEventHold hold(*this);  // a cleared bitmap resets sizes, which may scroll
  // The undo step keeps what the sheet held: the cells with an entry, a text or a mark
  // (the rest follows as the controls and bitmaps go).
  if (d->FUndo->Recording()) {
    d->FUndo->NameStep(tr("New sheet"));
    std::vector<std::pair<Longint, Longint>> held;
    d->CellList.ForEach([&](const TCell& cell) {
      if (!cell.Formula.empty() || !cell.CellValue.empty() || !Cells(cell.Col, cell.Row).empty() ||
          d->FEntryMarks.contains({cell.Col, cell.Row}))
        held.emplace_back(cell.Col, cell.Row);
    });
    d->FUndo->CaptureAll(std::move(held));
  }
  d->FEntryMarks.clear();
  d->CellList.ForEach([&](TCell& cell) {
    cell.CellValue.clear();
    cell.Formula.clear();
  });
  d->InvalidateRecalc();  // every entry went at once
  // Every text at once: the cell changes a text would queue go with the sheet's own
  // signal below, and the accessibility tree hears of the sheet once.
  ClearTexts();
  // The cells that hold a control or a bitmap, column by column as a sweep of the
  // sheet meets them (a bitmap cleared resets its row and column, and the layout it
  // runs may grow them again for a control not yet removed). Positions are the
  // store's. A removed control may give the focus away, and the handlers that runs
  // may change the sheet: the cells are then found again.
  for (bool again = true; again;) {
    again = false;
    const auto ucols = static_cast<std::size_t>(std::max<Longint>(d->CellList.ColCount(), 1));
    std::vector<std::size_t> holders = d->FControlCells;
    d->CellList.ForEach([&](TCell& cell) {
      if (cell.Bitmap && !controls_detail::HoldsControl(cell))
        holders.push_back(CellKeyOf(cell.Col, cell.Row, ucols));
    });
    std::sort(holders.begin(), holders.end(), TColumnMajor<std::size_t>{ucols});
    const std::uint64_t structure = d->FStructure;
    for (std::size_t index : holders) {
      const Longint c = KeyCol(index, ucols), r = KeyRow(index, ucols);
      RemoveButton(c, r);
      RemoveComboBox(c, r);
      RemoveCheckBox(c, r);
      RemoveSpinEdit(c, r);
      if (const TCell* cell = d->FindRecord(c, r); cell && cell->Bitmap) ClearBitmap(c, r);
      if (d->FStructure != structure) {
        again = true;
        break;
      }
    }
  }
  d->NoteSheetCleared();
}

}  // namespace calcora
