// TCalcora's frame and cell store.
//
// Sections:
//   1. Construction and destruction — settings, the owned evaluator and its handlers.
//   2. Window creation and loading — CreateWnd builds the records once, then takes
//      fresh copies of the canvas's font, brush and pen.
//   3. The cell store — the size limit, BuildCells, the lookup, the range check,
//      the cell type.
//   4. Forwarding overrides — resize, width, height and scroll notifications run
//      LayoutObjects (cell_layout.cpp), or ask for it after a running structural
//      change (sheet_structure.cpp); the store's consistency check.
//
// Call flow: first show → TStringGrid → CreateWnd → BuildCells. Geometry changes →
// Resized / ColWidthsChanged / RowHeightsChanged / TopLeftChanged → RequestLayout →
// LayoutObjects.
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "calcora/calcora.h"
#include "calcora/recalc_state.h"
#include "runtime/errors.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Construction and destruction
// ---------------------------------------------------------------------------

TCalcora::TCalcora(QWidget* parent, TComponent* owner)
    : TStringGrid(parent, owner),
      FEvaluator(std::make_unique<TFigura>()),
      FRecalc(std::make_unique<recalc_detail::TRecalcState>()) {
  // The evaluator asks the grid for every name and tells it of its first error.
  FEvaluator->OnGetVariable = TVariableHandler{this};
  FEvaluator->OnError = TErrorHandler{this};
  // Every other setting starts at its declared value; no records until CreateWnd.
}

TCalcora::~TCalcora() {
  // The evaluator first, then the saved canvas objects, then every record with its
  // font, brush and bitmap. Cell controls belong to the grid's parent and stay,
  // without the grid's handlers.
  DetachControls();
  FEvaluator.reset();
  FSavedFont.reset();
  FSavedPen.reset();
  FSavedBrush.reset();
  CellList.clear();
}

// ---------------------------------------------------------------------------
// 2. Window creation and loading
// ---------------------------------------------------------------------------

void TCalcora::CreateWnd() {
  TStringGrid::CreateWnd();
  if (!Designing()) BuildCells();
  // A recreated window gets fresh copies; the records stay as they are.
  TCanvas& canvas = Canvas();
  FSavedFont = std::make_unique<TFont>(canvas.Font);
  FSavedBrush = std::make_unique<TBrush>(canvas.Brush);
  FSavedPen = std::make_unique<TPen>(canvas.Pen);
}

void TCalcora::Loaded() { TStringGrid::Loaded(); }

// ---------------------------------------------------------------------------
// 3. The cell store
// ---------------------------------------------------------------------------

namespace {

// The computer's physical memory in bytes; no bound where the system does not say.
std::int64_t PhysicalMemory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return std::int64_t{pages} * pageSize;
#endif
  return std::numeric_limits<std::int64_t>::max();
}

EOutOfMemory SheetTooLarge(Longint cols, Longint rows) {
  return EOutOfMemory("Not enough memory for a sheet of " + std::to_string(cols) +
                      " columns by " + std::to_string(rows) + " rows (" +
                      std::to_string(std::int64_t{cols} * rows) + " cells)");
}

}  // namespace

std::int64_t TCalcora::MaxCellCount() {
  // No more than CellCount can count, either.
  static const std::int64_t max =
      std::min<std::int64_t>(PhysicalMemory() / static_cast<std::int64_t>(sizeof(TCell)),
                             std::numeric_limits<Longint>::max());
  return max;
}

void TCalcora::SizeChanging(Longint NewColCount, Longint NewRowCount) {
  // Refused before anything changes: a sheet without a record for each of its cells
  // would silently ignore every operation on the missing ones.
  if (std::int64_t{NewColCount} * NewRowCount > MaxCellCount())
    throw SheetTooLarge(NewColCount, NewRowCount);
  TStringGrid::SizeChanging(NewColCount, NewRowCount);
}

void TCalcora::BuildCells() {
  if (!FCellsPending) return;
  FCellsPending = false;
  InvalidateRecalc();

  const Longint cols = ColCount();
  const Longint rows = RowCount();
  if (cols <= 0 || rows <= 0) return;
  // The grid's defaults are read once: nothing can change them while the loop runs.
  const TFont font = Font();
  TBrush normalBrush = Canvas().Brush;
  TBrush fixedBrush = normalBrush;
  fixedBrush.Color = FixedColor();
  const Longint fixedCols = FixedCols();
  const Longint fixedRows = FixedRows();

  // Built aside and then taken whole, so that memory running out leaves no part-built
  // store, and a later window creation may try again.
  TCellStore cells;
  try {
    cells.Build(cols, rows, [&](Longint c, Longint r) {
      const bool fixed = r < fixedRows || c < fixedCols;
      return TCell{
          .Formula = {},
          .CellValue = {},
          .Font = font,
          .Brush = fixed ? fixedBrush : normalBrush,
          .Col = c,
          .Row = r,
          .BorderColor = 0,
          .BorderWidth = 0,
          .Decimals = FDecimals,
          .CellType = FDefaultCellType,
          .Modified = false,
          .BorderSides = {bdNone},
          .BorderStyle = psClear,
          .Alignment = FDefaultCellAlignment,
          .Locked = false,
          .Format = FDefaultCellformat,
          .ObjectAlignment = alcenter,
          .Bitmap = nullptr,
      };
    });
  } catch (const std::bad_alloc&) {
    FCellsPending = true;
    throw SheetTooLarge(cols, rows);
  }
  CellList = std::move(cells);
}

TCell* TCalcora::Cell(Longint Col, Longint Row) {
  return const_cast<TCell*>(std::as_const(*this).Cell(Col, Row));
}

const TCell* TCalcora::Cell(Longint Col, Longint Row) const {
  if (Col < 0 || Col >= ColCount()) return nullptr;
  return CellList.Find(Col, Row);
}

bool TCalcora::InGrid(Longint Col, Longint Row) const {
  return Col >= 0 && Col < ColCount() && Row >= 0 && Row < RowCount();
}

Tctype TCalcora::GetCellType(Longint Col, Longint Row) const {
  const TCell* cell = Cell(Col, Row);
  return cell ? cell->CellType : ctnone;
}

void TCalcora::SetCellType(Longint Col, Longint Row, Tctype Value) {
  if (TCell* cell = Cell(Col, Row)) {
    cell->CellType = Value;
    NoteCellChanged(Col, Row);
  }
}

// ---------------------------------------------------------------------------
// 4. Forwarding overrides
// ---------------------------------------------------------------------------

void TCalcora::Resized() {
  // The base step first, so that the controls are placed with the new view.
  TStringGrid::Resized();
  RequestLayout();
}

void TCalcora::ColWidthsChanged() {
  if (!Designing()) RequestLayout();
  TStringGrid::ColWidthsChanged();
}

void TCalcora::RowHeightsChanged() {
  if (!Designing()) RequestLayout();
  TStringGrid::RowHeightsChanged();
}

void TCalcora::TopLeftChanged() {
  // The controls follow the view also when the program's handler of the base step's
  // event raises: its error goes on once they are over their cells again.
  auto follow = [this] {
    if (!Designing()) RequestLayout();
    FDrawnMove = {};
  };
  try {
    TStringGrid::TopLeftChanged();
  } catch (...) {
    follow();
    throw;
  }
  follow();
}

void TCalcora::RequestLayout() {
  if (FRestructuring > 0)
    FLayoutPending = true;
  else
    LayoutObjects();
}

bool TCalcora::StoreComplete() const {
  return CellList.ColCount() == ColCount() && CellList.RowCount() == RowCount();
}

std::string TCalcora::StoreFault() const {
  if (CellList.empty()) return {};
  if (!StoreComplete())
    return "the store holds " + std::to_string(CellList.ColCount()) + " x " +
           std::to_string(CellList.RowCount()) + " records for " + std::to_string(ColCount()) +
           " x " + std::to_string(RowCount()) + " cells";
  return CellList.Fault();
}

}  // namespace calcora
