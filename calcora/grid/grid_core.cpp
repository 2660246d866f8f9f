// TCalcora's frame and cell store.
//
// Sections:
//   1. Construction and destruction — settings, the owned evaluator and its handlers.
//   2. Window creation and loading — CreateWnd fixes, once, the values of the records
//      still to be made (BuildCells), then takes fresh copies of the canvas's font,
//      brush and pen.
//   3. The cell store — the size limit, BuildCells, the record accessors, the range
//      check, the cell type.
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
#include <utility>

#include "calcora/grid/grid_accessible.h"
#include "calcora/grid/grid_p.h"
#include "calcora/grid/recalc_state.h"
#include "calcora/runtime/errors.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Construction and destruction
// ---------------------------------------------------------------------------

TCalcoraPrivate::TCalcoraPrivate(TCalcora* grid)
    : q(grid),
      FEvaluator(std::make_unique<TFigura>()),
      FRecalc(std::make_unique<recalc_detail::TRecalcState>()) {
  // The evaluator asks the grid for every name and tells it of its first error.
  FEvaluator->OnGetVariable = TVariableHandler{this};
  FEvaluator->OnError = TErrorHandler{this};
  // Every other setting starts at its declared value. Records are made as cells need
  // them; until the first window creation they take the settings then in force.
  CellList.SetLive([this] { return TLiveSettings{CurrentTemplate(), q->FixedCols(), q->FixedRows()}; });
}

TCellTemplate TCalcoraPrivate::CurrentTemplate() const {
  return TCellTemplate{.Font = q->Font(),
                       .Brush = q->Canvas().Brush,
                       .FixedColor = q->FixedColor(),
                       .Alignment = FDefaultCellAlignment,
                       .Format = FDefaultCellformat,
                       .Decimals = FDecimals,
                       .CellType = FDefaultCellType};
}

TCalcora::TCalcora(QWidget* parent, TComponent* owner)
    : TStringGrid(parent, owner), d(std::make_unique<TCalcoraPrivate>(this)) {
  d->CellList.Resize(ColCount(), RowCount());
  d->FUndo = std::make_unique<TUndoRecorder>(*d);
  InstallGridAccessibility();
}

TCalcora::~TCalcora() {
  // The evaluator first, then the saved canvas objects, then every record with its
  // font, brush and bitmap. Cell controls go with the viewport, after the grid's
  // part: they lose its handlers first. Nothing is signalled any more.
  d->FGoing = true;
  d->FUndo.reset();  // its commands before the records they name
  d->DetachControls();
  d->FEvaluator.reset();
  d->FSavedFont.reset();
  d->FSavedPen.reset();
  d->FSavedBrush.reset();
  d->CellList.clear();
}

// The published settings, the saved canvas objects and the evaluator live in the
// private part.
bool TCalcora::DefaultNaming() const { return d->FDefaultNaming; }
void TCalcora::SetDefaultNaming(bool v) { d->FDefaultNaming = v; }
Talignoptions TCalcora::ObjectAlignment() const { return d->FObjectAlignment; }
void TCalcora::SetObjectAlignment(Talignoptions v) { d->FObjectAlignment = v; }
Tsoptions TCalcora::Showoptions() const { return d->FShowoptions; }
void TCalcora::SetShowoptions(Tsoptions v) { d->FShowoptions = v; }
bool TCalcora::ShowZeros() const { return d->FShowZeros; }
void TCalcora::SetShowZeros(bool v) { d->FShowZeros = v; }
Tcoptions TCalcora::CalcOrder() const { return d->FCalcOrder; }
void TCalcora::SetCalcOrder(Tcoptions v) { d->FCalcOrder = v; }
bool TCalcora::CalcOnChange() const { return d->FCalcOnChange; }
void TCalcora::SetCalcOnChange(bool v) { d->FCalcOnChange = v; }
TFloatFormat TCalcora::DefaultCellformat() const { return d->FDefaultCellformat; }
void TCalcora::SetDefaultCellformat(TFloatFormat v) { d->FDefaultCellformat = v; }
Tctype TCalcora::DefaultCellType() const { return d->FDefaultCellType; }
void TCalcora::SetDefaultCellType(Tctype v) { d->FDefaultCellType = v; }
std::int16_t TCalcora::Decimals() const { return d->FDecimals; }
void TCalcora::SetDecimals(std::int16_t v) { d->FDecimals = v; }
bool TCalcora::StretchBitmap() const { return d->FStretchBitmap; }
void TCalcora::SetStretchBitmap(bool v) { d->FStretchBitmap = v; }
TAlignment TCalcora::DefaultCellAlignment() const { return d->FDefaultCellAlignment; }
void TCalcora::SetDefaultCellAlignment(TAlignment v) { d->FDefaultCellAlignment = v; }
void TCalcora::SetVersion(const std::string&) {}  // the version is read-only
int TCalcora::DecimalsProperty() const { return d->FDecimals; }
void TCalcora::SetDecimalsProperty(int v) { d->FDecimals = static_cast<std::int16_t>(v); }
void TCalcora::SetVersionProperty(const QString&) {}

const TBrush* TCalcora::SavedBrush() const { return d->FSavedBrush.get(); }
const TPen* TCalcora::SavedPen() const { return d->FSavedPen.get(); }
const TFont* TCalcora::SavedFont() const { return d->FSavedFont.get(); }
bool TCalcora::CellsPending() const { return d->FCellsPending; }
TFigura& TCalcora::Evaluator() { return *d->FEvaluator; }

// ---------------------------------------------------------------------------
// 2. Window creation and loading
// ---------------------------------------------------------------------------

void TCalcora::CreateWnd() {
  TStringGrid::CreateWnd();
  if (Designing())
    d->FDesignedWindow = true;
  else
    d->BuildCells();
  // A recreated window gets fresh copies; the records stay as they are.
  TCanvas& canvas = Canvas();
  d->FSavedFont = std::make_unique<TFont>(canvas.Font);
  d->FSavedBrush = std::make_unique<TBrush>(canvas.Brush);
  d->FSavedPen = std::make_unique<TPen>(canvas.Pen);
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

// What each row and column costs whatever it holds (the base grid's row of texts, the
// lines' sizes), rounded up.
constexpr std::int64_t kLineBytes = 32;

EOutOfMemory SheetTooLarge(Longint cols, Longint rows) {
  return EOutOfMemory("Not enough memory for a sheet of " + std::to_string(cols) +
                      " columns by " + std::to_string(rows) + " rows (" +
                      std::to_string(std::int64_t{cols} * rows) + " cells)");
}

}  // namespace

std::int64_t TCalcora::MaxCellCount() {
  // Records cost only where cells hold something; the bound is what CellCount and
  // the store's row-major index can count.
  return std::numeric_limits<Longint>::max();
}

void TCalcora::SizeChanging(Longint NewColCount, Longint NewRowCount) {
  // Refused before anything changes: a sheet that cannot be counted, or whose lines
  // alone would not fit in memory.
  if (std::int64_t{NewColCount} * NewRowCount > MaxCellCount() ||
      (std::int64_t{NewColCount} + NewRowCount) * kLineBytes > PhysicalMemory())
    throw SheetTooLarge(NewColCount, NewRowCount);
  TStringGrid::SizeChanging(NewColCount, NewRowCount);
  // Before the build the store follows the grid (a structural change moves its
  // records itself).
  if (!d->CellList.Frozen() && d->FRestructuring == 0) d->CellList.Resize(NewColCount, NewRowCount);
  // A count set by code adds lines at the end or takes them from it; the structure
  // operations note their own change.
  if (d->FRestructuring > 0) return;
  if (NewColCount != ColCount() || NewRowCount != RowCount()) d->FUndo->ForgetHistory();
  auto note = [&](TAxisKind axis, Longint now, Longint next) {
    if (next > now)
      d->NoteLinesInserted(axis, now, next - now);
    else
      d->NoteLinesRemoved(axis, next, now - next);
  };
  note(TAxisKind::Cols, ColCount(), NewColCount);
  note(TAxisKind::Rows, RowCount(), NewRowCount);
}

void TCalcoraPrivate::BuildCells() {
  if (!FCellsPending) return;
  FCellsPending = false;
  InvalidateRecalc();
  // The cells without a record take the settings of now when they are made; the
  // records made before keep theirs.
  CellList.Freeze(CurrentTemplate(), q->FixedCols(), q->FixedRows());
  // Texts put in while designing made no records; a grid that left design mode has
  // them made now, as a new grid would have.
  if (FDesignedWindow) AdoptMovedTexts();
}

TCell* TCalcoraPrivate::FindRecord(Longint Col, Longint Row) const {
  return q->Designing() ? nullptr : CellList.Find(Col, Row);
}

TCell* TCalcoraPrivate::MakeRecord(Longint Col, Longint Row) {
  return q->Designing() ? nullptr : CellList.Make(Col, Row);
}

const TCell* TCalcoraPrivate::ReadRecord(Longint Col, Longint Row, TCell& scratch) const {
  return q->Designing() ? nullptr : CellList.Read(Col, Row, scratch);
}

TCell* TCalcora::Cell(Longint Col, Longint Row) {
  return const_cast<TCell*>(std::as_const(*this).Cell(Col, Row));
}

const TCell* TCalcora::Cell(Longint Col, Longint Row) const {
  // Handing out the record needs one: it is made here.
  if (Col < 0 || Col >= ColCount()) return nullptr;
  return d->MakeRecord(Col, Row);
}

Longint TCalcora::CellCount() const {
  return Designing() ? 0 : static_cast<Longint>(d->CellList.size());
}

TCell* TCalcora::CellList(std::int64_t Index) {
  return const_cast<TCell*>(std::as_const(*this).CellList(Index));
}

const TCell* TCalcora::CellList(std::int64_t Index) const {
  if (Designing() || Index < 0 || static_cast<std::uint64_t>(Index) >= d->CellList.size()) return nullptr;
  return &d->CellList[static_cast<std::size_t>(Index)];
}

bool TCalcoraPrivate::InGrid(Longint Col, Longint Row) const {
  return Col >= 0 && Col < q->ColCount() && Row >= 0 && Row < q->RowCount();
}

TCell* TCalcoraPrivate::CellInGrid(Longint Col, Longint Row) {
  return InGrid(Col, Row) ? MakeRecord(Col, Row) : nullptr;
}

Tctype TCalcora::GetCellType(Longint Col, Longint Row) const {
  if (Col < 0 || Col >= ColCount()) return ctnone;
  TCell scratch;
  const TCell* cell = d->ReadRecord(Col, Row, scratch);
  return cell ? cell->CellType : ctnone;
}

void TCalcora::SetCellType(Longint Col, Longint Row, Tctype Value) {
  if (Col < 0 || Col >= ColCount()) return;
  const TEventHold hold(*this);
  d->FUndo->Capture(Col, Row);
  if (TCell* cell = d->MakeRecord(Col, Row)) {
    cell->CellType = Value;
    d->NoteCellChanged(Col, Row);
  }
}

// ---------------------------------------------------------------------------
// 4. Forwarding overrides
// ---------------------------------------------------------------------------

void TCalcora::Resized() {
  // The base step first, so that the controls are placed with the new view.
  TStringGrid::Resized();
  d->RequestLayout();
}

void TCalcora::ColWidthsChanged() {
  // A size set by the program outside any operation is one undo step with what the
  // layout it causes grows.
  const TEventHold hold(*this);
  if (d->FUndo) d->FUndo->SizesChanged();
  if (!Designing()) d->RequestLayout();
  TStringGrid::ColWidthsChanged();
}

void TCalcora::RowHeightsChanged() {
  // A size set by the program outside any operation is one undo step with what the
  // layout it causes grows.
  const TEventHold hold(*this);
  if (d->FUndo) d->FUndo->SizesChanged();
  if (!Designing()) d->RequestLayout();
  TStringGrid::RowHeightsChanged();
}

void TCalcora::TopLeftChanged() {
  // The controls follow the view also when the program's handler of the base step's
  // event raises: its error goes on once they are over their cells again.
  auto follow = [this] {
    if (!Designing()) d->RequestLayout();
    d->FDrawnMove = {};
  };
  try {
    TStringGrid::TopLeftChanged();
  } catch (...) {
    follow();
    throw;
  }
  follow();
}

void TCalcoraPrivate::RequestLayout() {
  if (FRestructuring > 0)
    FLayoutPending = true;
  else
    LayoutObjects();
}

bool TCalcoraPrivate::StoreComplete() const {
  return CellList.ColCount() == q->ColCount() && CellList.RowCount() == q->RowCount();
}

std::string TCalcora::StoreFault() const {
  const TCellStore& cells = d->CellList;
  if (cells.empty() && cells.RecordCount() == 0) return {};
  if (!d->StoreComplete())
    return "the store holds " + std::to_string(cells.ColCount()) + " x " +
           std::to_string(cells.RowCount()) + " records for " + std::to_string(ColCount()) +
           " x " + std::to_string(RowCount()) + " cells";
  return cells.Fault();
}

}  // namespace calcora
