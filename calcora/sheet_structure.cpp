// Sheet structure: adding, inserting, deleting and moving rows and columns, and
// emptying the sheet.
//
// Sections:
//   1. New records and the structural-change guard.
//   2. Adding and inserting — AddCol, AddRow, InsertCol, InsertRow.
//   3. Deleting — DeleteRow, DeleteCol.
//   4. Moves — RowMoved, ColumnMoved (a dragged header, or MoveRow/MoveColumn).
//   5. MakeNewSheet.
//
// Every change is one block move: the store moves a row slot (or one slot in each
// row) and renumbers only the records whose place changed, the base grid rotates its
// texts the same way, and the controls are renamed and laid out once. The result is
// the one of carrying the inserted or deleted row through the sheet one place at a
// time: row heights and column widths stay with their positions, except the height
// (width) a delete carries into the freed position and the sizes a drag moves.
//
// Call flow: InsertRow → Restructure(store insert, RowCount, texts) → ControlsMoved →
// RenameObjects, LayoutObjects. A dragged header → TStringGrid::MoveRow (sizes, current
// cell) → RowMoved → store move → ControlsMoved → base step (texts, OnRowMoved).
#include <algorithm>

#include "calcora/calcora.h"
#include "calcora/cell_controls_detail.h"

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

template <typename Change>
bool TCalcora::Restructure(Change change) {
  struct TDepth {
    int& depth;
    explicit TDepth(int& d) : depth(d) { ++depth; }
    ~TDepth() { --depth; }
  };
  // The records that hold controls keep their addresses while they move, and the
  // store renumbers them: the index is remapped from them, not rebuilt by a sweep.
  std::vector<const TCell*> holders;
  holders.reserve(FControlCells.size());
  for (std::size_t index : FControlCells)
    if (index < CellList.size() && controls_detail::HoldsControl(CellList[index]))
      holders.push_back(&CellList[index]);
  const bool outer = FRestructuring == 0;
  if (outer) FLayoutPending = false;
  {
    TDepth depth(FRestructuring);
    change();
  }
  FControlCells.clear();
  const auto cols = static_cast<std::size_t>(CellList.ColCount());
  for (const TCell* cell : holders)
    FControlCells.push_back(static_cast<std::size_t>(cell->Row) * cols + static_cast<std::size_t>(cell->Col));
  std::sort(FControlCells.begin(), FControlCells.end());
  FLayoutOrderStale = true;
  const bool asked = outer && FLayoutPending;
  if (outer) FLayoutPending = false;
  return asked;
}

void TCalcora::ControlsMoved() {
  RenameObjects();
  LayoutObjects();
}

// ---------------------------------------------------------------------------
// 2. Adding and inserting
// ---------------------------------------------------------------------------

void TCalcora::AddCol() {
  const Longint cols = ColCount();
  const bool records = StoreComplete();
  // Each new record ends its row, so no existing record changes its place.
  const bool layout = Restructure([&] {
    if (records) CellList.InsertCol(cols, [&](Longint r) { return NewCell(cols, r); });
    SetColCount(cols + 1);
  });
  if (layout) LayoutObjects();
}

void TCalcora::AddRow() {
  const Longint rows = RowCount();
  const bool records = StoreComplete();
  const bool layout = Restructure([&] {
    if (records) CellList.InsertRow(rows, [&](Longint c) { return NewCell(c, rows); });
    SetRowCount(rows + 1);
  });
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

void TCalcora::InsertRow(Longint row) {
  if (row < 0) return;
  const Longint rows = RowCount();
  // The new row is made last and carried up until it stands at `row`, but never past
  // the old last row: that one always moves.
  const Longint at = std::min(row, rows - 1);
  PutSavedObjects(Canvas(), SavedPen(), SavedBrush(), SavedFont());
  const bool records = StoreComplete();
  Restructure([&] {
    if (records) CellList.InsertRow(at, [&](Longint c) { return NewCell(c, rows); });
    SetRowCount(rows + 1);
    ShiftRowTexts(rows, at);
  });
  ControlsMoved();
}

void TCalcora::InsertCol(Longint column) {
  if (column < 0) return;
  const Longint cols = ColCount();
  const Longint at = std::min(column, cols - 1);
  PutSavedObjects(Canvas(), SavedPen(), SavedBrush(), SavedFont());
  const bool records = StoreComplete();
  Restructure([&] {
    if (records) CellList.InsertCol(at, [&](Longint r) { return NewCell(cols, r); });
    SetColCount(cols + 1);
    ShiftColTexts(cols, at);
  });
  ControlsMoved();
  // The new column's first scrollable cell becomes current, through the selection
  // check: column first, then row, each only when it differs.
  if (Col() != column) SetCol(column);
  if (Row() != FixedRows()) SetRow(FixedRows());
  LayoutObjects();
}

// ---------------------------------------------------------------------------
// 3. Deleting
// ---------------------------------------------------------------------------

void TCalcora::ClearDeletedCell(Longint Col, Longint Row) {
  RemoveButton(Col, Row);
  RemoveSpinEdit(Col, Row);
  RemoveCheckBox(Col, Row);
  RemoveComboBox(Col, Row);
  if (TCell* cell = Cell(Col, Row)) {
    cell->Formula.clear();
    cell->CellValue.clear();
  }
  SetCells(Col, Row, std::string());
}

void TCalcora::ShowCellValues(Longint FirstCol, Longint FirstRow) {
  if (!StoreComplete()) return;
  const Longint cols = ColCount(), rows = RowCount();
  for (Longint r = FirstRow; r < rows; ++r)
    for (Longint c = FirstCol; c < cols; ++c) SetCells(c, r, CellList.Find(c, r)->CellValue);
}

void TCalcora::DeleteRow(Longint row) {
  const Longint rows = RowCount();
  if (FixedRows() + 1 == rows) return;  // the last scrollable row stays
  if (row > rows - 1 || row < FixedRows()) return;
  for (Longint c = ColCount() - 1; c >= 0; --c) ClearDeletedCell(c, row);
  const int carried = row < rows - 1 ? RowHeights(row + 1) : 0;
  const bool records = StoreComplete();
  Restructure([&] {
    if (records) CellList.RemoveRow(row);
    ShiftRowTexts(row, rows - 1);  // the cleared row goes last and is dropped
    SetRowCount(rows - 1);
  });
  // The rows that moved up show their computed texts.
  ShowCellValues(0, row);
  if (carried > 0) SetRowHeights(row, carried);
  ControlsMoved();
}

void TCalcora::DeleteCol(Longint column) {
  const Longint cols = ColCount();
  if (FixedCols() + 1 == cols) return;
  if (column > cols - 1 || column < FixedCols()) return;
  for (Longint r = RowCount() - 1; r >= 0; --r) {
    // No cell may become current while a cell of the column is being cleared.
    struct TFlag {
      TFlag() { DeletingColumn = true; }
      ~TFlag() { DeletingColumn = false; }
    } flag;
    ClearDeletedCell(column, r);
  }
  const int carried = column < cols - 1 ? ColWidths(column + 1) : 0;
  const bool records = StoreComplete();
  Restructure([&] {
    if (records) CellList.RemoveCol(column);
    ShiftColTexts(column, cols - 1);
    SetColCount(cols - 1);
  });
  ShowCellValues(column, 0);
  if (carried > 0) SetColWidths(column, carried);
  ControlsMoved();
}

// ---------------------------------------------------------------------------
// 4. Moves
// ---------------------------------------------------------------------------

void TCalcora::RowMoved(Longint FromIndex, Longint ToIndex) {
  // The records shift exactly as the base step shifts the texts, over one place or
  // several, so every record stays under its text.
  if (StoreComplete() && FromIndex != ToIndex && CellList.Find(0, FromIndex) &&
      CellList.Find(0, ToIndex)) {
    Restructure([&] { CellList.MoveRow(FromIndex, ToIndex); });
    ControlsMoved();
  }
  TStringGrid::RowMoved(FromIndex, ToIndex);
}

void TCalcora::ColumnMoved(Longint FromIndex, Longint ToIndex) {
  if (StoreComplete() && FromIndex != ToIndex && CellList.Find(FromIndex, 0) &&
      CellList.Find(ToIndex, 0)) {
    Restructure([&] { CellList.MoveCol(FromIndex, ToIndex); });
    ControlsMoved();
  }
  TStringGrid::ColumnMoved(FromIndex, ToIndex);
}

// ---------------------------------------------------------------------------
// 5. MakeNewSheet
// ---------------------------------------------------------------------------

void TCalcora::MakeNewSheet() {
  CellList.ForEach([](TCell& cell) {
    cell.CellValue.clear();
    cell.Formula.clear();
  });
  const Longint cols = ColCount(), rows = RowCount();
  for (Longint r = 0; r < rows; ++r)
    for (Longint c = 0; c < cols; ++c) SetCells(c, r, std::string());
  // The cells that hold something, column by column as a sweep of the sheet meets them.
  const auto ucols = static_cast<std::size_t>(std::max<Longint>(cols, 1));
  const std::vector<std::size_t> holders = ControlCellsByColumn();
  for (std::size_t index : holders) {
    const auto c = static_cast<Longint>(index % ucols), r = static_cast<Longint>(index / ucols);
    RemoveButton(c, r);
    RemoveComboBox(c, r);
    RemoveCheckBox(c, r);
    RemoveSpinEdit(c, r);
  }
}

}  // namespace calcora
