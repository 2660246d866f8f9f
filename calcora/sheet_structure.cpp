// Sheet structure: adding, inserting, deleting and moving rows and columns, and
// emptying the sheet.
//
// Sections:
//   1. New records and the structural-change guard.
//   2. One line (row or column) of either axis: added, inserted, deleted.
//   3. The public operations — AddCol, AddRow, InsertCol, InsertRow, DeleteRow,
//      DeleteCol.
//   4. Moves — RowMoved, ColumnMoved (a dragged header, or MoveRow/MoveColumn).
//   5. MakeNewSheet.
//
// Every change is one block move: the store moves a row slot (or one record in each
// row) and renumbers only the records whose place changed, the base grid rotates its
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

#include "calcora/calcora.h"
#include "calcora/cell_controls_detail.h"
#include "ui/events.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. New records and the structural-change guard
// ---------------------------------------------------------------------------

TCell TCalcora::NewCell(Longint column, Longint row) {
  // Every other field starts at zero: no texts, alcenter, no outline side, psSolid.
  TCell cell;
  cell.Col = column;
  cell.Row = row;
  cell.Font = Font();
  cell.Brush = Canvas().Brush;
  if (row < FixedRows() || column < FixedCols()) cell.Brush.Color = FixedColor();
  cell.Alignment = FDefaultCellAlignment;
  cell.Format = FDefaultCellformat;
  cell.Decimals = FDecimals;
  cell.CellType = FDefaultCellType;
  return cell;
}

template <typename Change, typename Map>
bool TCalcora::Restructure(Change change, Map map) {
  struct TDepth {
    int& depth;
    explicit TDepth(int& d) : depth(d) { ++depth; }
    ~TDepth() { --depth; }
  };
  // The control index is remapped position by position (map(c, r) moves a cell's
  // column and row as the change moves its record; a negative one drops it), not
  // rebuilt by a sweep of the store. Positions are the store's own, before the change
  // and after it.
  std::vector<std::pair<Longint, Longint>> holders;
  holders.reserve(FControlCells.size());
  const auto oldCols = static_cast<std::size_t>(std::max<Longint>(CellList.ColCount(), 1));
  for (std::size_t index : FControlCells)
    if (index < CellList.size() && controls_detail::HoldsControl(CellList[index]))
      holders.emplace_back(static_cast<Longint>(index % oldCols), static_cast<Longint>(index / oldCols));
  const bool outer = FRestructuring == 0;
  if (outer) FLayoutPending = false;
  {
    TDepth depth(FRestructuring);
    change();
  }
  InvalidateRecalc();  // records moved: what the sweep knew of them is void
  FControlCells.clear();
  const auto cols = static_cast<std::size_t>(CellList.ColCount());
  bool lost = false;
  for (auto [c, r] : holders) {
    map(c, r);
    if (c < 0 || r < 0) continue;
    const std::size_t index = static_cast<std::size_t>(r) * cols + static_cast<std::size_t>(c);
    if (c < CellList.ColCount() && index < CellList.size() && controls_detail::HoldsControl(CellList[index]))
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

void TCalcora::ShowValueWhereFormulaLeft() {
  if (!FFormulaShownAt || *FFormulaShownAt == std::pair{Col(), Row()}) return;
  const auto [c, r] = *FFormulaShownAt;
  FFormulaShownAt.reset();
  // Unless something else was put on show there meanwhile (typed text, a computation).
  const TCell* cell = Cell(c, r);
  if (cell && !cell->Modified && (cell->CellType == ctformula || cell->CellType == ctdate || cell->CellType == cttime) &&
      Cells(c, r) == cell->Formula)
    SetCells(c, r, cell->CellValue);
}

void TCalcora::ControlsMoved() {
  RenameObjects();
  LayoutObjects();
}

// ---------------------------------------------------------------------------
// 2. One row or column (a line) of either axis
// ---------------------------------------------------------------------------

Longint TCalcora::LineCount(bool Rows) const { return Rows ? RowCount() : ColCount(); }

void TCalcora::SetLineCount(bool Rows, Longint Count) {
  // A size refused raises here, so each change sets the count before anything moves.
  if (Rows)
    SetRowCount(Count);
  else
    SetColCount(Count);
}

void TCalcora::InsertLineRecords(bool Rows, Longint At) {
  // The new records are made as the last line's (NewCell's fixed colour depends on it).
  const Longint last = LineCount(Rows) - 1;
  if (Rows)
    CellList.InsertRow(At, [&](Longint c) { return NewCell(c, last); });
  else
    CellList.InsertCol(At, [&](Longint r) { return NewCell(last, r); });
}

void TCalcora::ShiftLineTexts(bool Rows, Longint From, Longint To) {
  if (Rows)
    ShiftRowTexts(From, To);
  else
    ShiftColTexts(From, To);
}

void TCalcora::AddLine(bool Rows) {
  const TEventHold hold(*this);
  const Longint count = LineCount(Rows);
  const bool records = StoreComplete();
  // The new line ends the sheet, so no existing record changes its place.
  const bool layout = Restructure(
      [&] {
        SetLineCount(Rows, count + 1);
        if (records) InsertLineRecords(Rows, count);
      },
      [](Longint&, Longint&) {});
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

void TCalcora::InsertLine(bool Rows, Longint Position) {
  if (Position < 0) return;
  const TEventHold hold(*this);
  const Longint count = LineCount(Rows);
  // The new line is made last and carried back until it stands at Position, but never
  // past the old last line: that one always moves.
  const Longint at = std::min(Position, count - 1);
  PutSavedObjects(Canvas(), SavedPen(), SavedBrush(), SavedFont());
  const bool records = StoreComplete();
  auto insert = [&] {
    Restructure(
        [&] {
          SetLineCount(Rows, count + 1);
          if (records) InsertLineRecords(Rows, at);
          ShiftLineTexts(Rows, count, at);
        },
        [&](Longint& c, Longint& r) {
          Longint& p = Rows ? r : c;
          if (records && p >= at) ++p;
        });
  };
  // The rows that moved down keep their look: their pixels move where the view allows.
  if (Rows)
    MoveRowsDrawn(at, 1, RowsKeepLook(at, false), insert);
  else
    insert();
  ControlsMoved();
}

void TCalcora::ClearDeletedCell(Longint Col, Longint Row) {
  RemoveButton(Col, Row);
  RemoveSpinEdit(Col, Row);
  RemoveCheckBox(Col, Row);
  RemoveComboBox(Col, Row);
  if (const TCell* cell = Cell(Col, Row); cell && cell->Bitmap) ClearBitmap(Col, Row);
  if (TCell* cell = Cell(Col, Row)) {
    cell->Formula.clear();
    cell->CellValue.clear();
  }
  SetCells(Col, Row, std::string());
}

bool TCalcora::RowsKeepLook(Longint Row, bool Deleted) const {
  // A control is a widget of its own over the cells; a bitmap cleared resets sizes.
  if (!FControlCells.empty() || Designing()) return false;
  for (Longint c = 0; Deleted && c < ColCount(); ++c)
    if (const TCell* cell = Cell(c, Row); cell && (cell->Bitmap || controls_detail::HoldsControl(*cell)))
      return false;
  return true;
}

void TCalcora::DeleteLine(bool Rows, Longint Position) {
  const TEventHold hold(*this);
  auto deletable = [&] {
    const Longint count = LineCount(Rows);
    const Longint fixed = Rows ? FixedRows() : FixedCols();
    // The last scrollable line stays.
    return fixed + 1 != count && Position <= count - 1 && Position >= fixed;
  };
  if (!deletable()) return;
  auto remove = [&] {
    for (Longint i = LineCount(!Rows) - 1; i >= 0; --i) {
      if (Rows) {
        ClearDeletedCell(i, Position);
        continue;
      }
      // No cell may become current while a cell of the column is being cleared.
      struct TFlag {
        TFlag() { DeletingColumn = true; }
        ~TFlag() { DeletingColumn = false; }
      } flag;
      ClearDeletedCell(Position, i);
    }
    // A removed control may have given the focus away, and the handlers that ran may
    // have changed the sheet: the counts are read again.
    if (!deletable()) return;
    const Longint count = LineCount(Rows);
    auto size = [&](Longint i) { return Rows ? RowHeights(i) : ColWidths(i); };
    const int carried = Position < count - 1 ? size(Position + 1) : 0;
    const bool records = StoreComplete();
    Restructure(
        [&] {
          ShiftLineTexts(Rows, Position, count - 1);  // the cleared line goes last and is dropped
          SetLineCount(Rows, count - 1);
          if (!records) return;
          // The moved cells show their computed texts; most do already. An entry not yet
          // taken (typed, or failed and kept on show) stays on show with its record: its
          // old value over it would pass for the entry's result. The store's pass (shared
          // among threads) only finds the rows where some cell must change.
          auto stale = [this](Longint c, Longint r, const TCell& cell) {
            return !cell.Modified && Cells(c, r) != cell.CellValue;
          };
          std::vector<char> staleRows(static_cast<std::size_t>(CellList.RowCount()));
          auto find = [&](Longint c, Longint r, const TCell& cell) {
            if (stale(c, r, cell)) staleRows[static_cast<std::size_t>(r)] = 1;
          };
          if (Rows)
            CellList.RemoveRow(Position, find);
          else
            CellList.RemoveCol(Position, find);
          const Longint firstMoved = Rows ? 0 : Position;
          for (Longint r = 0; r < CellList.RowCount(); ++r)
            for (Longint c = firstMoved; staleRows[static_cast<std::size_t>(r)] && c < CellList.ColCount(); ++c)
              if (const TCell& cell = *CellList.Find(c, r); stale(c, r, cell)) SetCells(c, r, cell.CellValue);
        },
        [&](Longint& c, Longint& r) {
          Longint& p = Rows ? r : c;
          if (records) p = p == Position ? -1 : p > Position ? p - 1 : p;
        });
    if (carried > 0 && Rows) SetRowHeights(Position, carried);
    if (carried > 0 && !Rows) SetColWidths(Position, carried);
  };
  // Most of a row delete's cost on screen is repainting the view: the rows that moved
  // up keep their look, so their pixels move instead where the view allows it.
  if (Rows)
    MoveRowsDrawn(Position, -1, RowsKeepLook(Position, true), remove);
  else
    remove();
  ControlsMoved();
}

// ---------------------------------------------------------------------------
// 3. The public operations
// ---------------------------------------------------------------------------

void TCalcora::AddCol() { AddLine(false); }
void TCalcora::AddRow() { AddLine(true); }
void TCalcora::InsertRow(Longint row) { InsertLine(true, row); }
void TCalcora::DeleteRow(Longint row) { DeleteLine(true, row); }
void TCalcora::DeleteCol(Longint column) { DeleteLine(false, column); }

void TCalcora::InsertCol(Longint column) {
  const TEventHold hold(*this);
  InsertLine(false, column);
  if (column < 0) return;
  // The new column's first scrollable cell becomes current, through the selection
  // check: column first, then row, each only when it differs.
  if (Col() != column) SetCol(column);
  if (Row() != FixedRows()) SetRow(FixedRows());
  LayoutObjects();
}

// ---------------------------------------------------------------------------
// 4. Moves
// ---------------------------------------------------------------------------

void TCalcora::RowMoved(Longint FromIndex, Longint ToIndex) {
  // The records shift exactly as the base step shifts the texts, over one place or
  // several, so every record stays under its text. Both have moved before the layout,
  // whose focus changes run handlers, and before OnRowMoved.
  if (StoreComplete() && FromIndex != ToIndex && CellList.Find(0, FromIndex) &&
      CellList.Find(0, ToIndex)) {
    Restructure(
        [&] {
          CellList.MoveRow(FromIndex, ToIndex);
          ShiftRowTexts(FromIndex, ToIndex);
        },
        [&](Longint&, Longint& r) { r = MovedIndex(r, FromIndex, ToIndex); });
    ControlsMoved();
    Fire(OnRowMoved, FromIndex, ToIndex);
    return;
  }
  TStringGrid::RowMoved(FromIndex, ToIndex);
}

void TCalcora::ColumnMoved(Longint FromIndex, Longint ToIndex) {
  if (StoreComplete() && FromIndex != ToIndex && CellList.Find(FromIndex, 0) &&
      CellList.Find(ToIndex, 0)) {
    Restructure(
        [&] {
          CellList.MoveCol(FromIndex, ToIndex);
          ShiftColTexts(FromIndex, ToIndex);
        },
        [&](Longint& c, Longint&) { c = MovedIndex(c, FromIndex, ToIndex); });
    ControlsMoved();
    Fire(OnColumnMoved, FromIndex, ToIndex);
    return;
  }
  TStringGrid::ColumnMoved(FromIndex, ToIndex);
}

// ---------------------------------------------------------------------------
// 5. MakeNewSheet
// ---------------------------------------------------------------------------

void TCalcora::MakeNewSheet() {
  const TEventHold hold(*this);  // a cleared bitmap resets sizes, which may scroll
  CellList.ForEach([&](TCell& cell) {
    cell.CellValue.clear();
    cell.Formula.clear();
  });
  InvalidateRecalc();  // every entry went at once
  const Longint cols = ColCount(), rows = RowCount();
  for (Longint r = 0; r < rows; ++r)
    for (Longint c = 0; c < cols; ++c) SetCells(c, r, std::string());
  // The cells that hold a control or a bitmap, column by column as a sweep of the
  // sheet meets them (a bitmap cleared resets its row and column, and the layout it
  // runs may grow them again for a control not yet removed). Positions are the
  // store's. A removed control may give the focus away, and the handlers that runs
  // may change the sheet: the cells are then found again.
  for (bool again = true; again;) {
    again = false;
    const auto ucols = static_cast<std::size_t>(std::max<Longint>(CellList.ColCount(), 1));
    std::vector<std::size_t> holders = FControlCells;
    CellList.ForEach([&](TCell& cell) {
      if (cell.Bitmap && !controls_detail::HoldsControl(cell))
        holders.push_back(static_cast<std::size_t>(cell.Row) * ucols + static_cast<std::size_t>(cell.Col));
    });
    std::sort(holders.begin(), holders.end(), [ucols](std::size_t a, std::size_t b) {
      return a % ucols != b % ucols ? a % ucols < b % ucols : a < b;
    });
    const std::uint64_t structure = FStructure;
    for (std::size_t index : holders) {
      const auto c = static_cast<Longint>(index % ucols), r = static_cast<Longint>(index / ucols);
      RemoveButton(c, r);
      RemoveComboBox(c, r);
      RemoveCheckBox(c, r);
      RemoveSpinEdit(c, r);
      if (const TCell* cell = Cell(c, r); cell && cell->Bitmap) ClearBitmap(c, r);
      if (FStructure != structure) {
        again = true;
        break;
      }
    }
  }
}

}  // namespace calcora
