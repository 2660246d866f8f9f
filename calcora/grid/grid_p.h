// The state of TCalcora and the helpers its source files share (grid_core.cpp: the
// frame and the store; FCell*.cpp: drawing, entry, styling, controls, bitmaps;
// formula.cpp, sheet_functions.cpp, recalc.cpp: the computations; sheet_structure.cpp:
// rows and columns). Not part of the API: the grid's own sources and its tests
// include it. Its data members start with F, as every member only a class's own code
// reaches does (the README's Layout section gives the naming rule).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QRect>

#include "calcora/evaluator/evaluator.h"
#include "calcora/grid/cell_key.h"
#include "calcora/grid/cell_store.h"
#include "calcora/grid/grid.h"
#include "calcora/grid/recalc_state.h"
#include "calcora/grid/undo_p.h"
#include "calcora/ui/axis.h"

class QKeyEvent;
class QMenu;

namespace calcora {

namespace clipboard_detail {
struct TEntryBlock;
struct TCopiedCells;
}

class TCalcoraPrivate {
 public:
  explicit TCalcoraPrivate(TCalcora* grid);
  TCalcoraPrivate(const TCalcoraPrivate&) = delete;
  TCalcoraPrivate& operator=(const TCalcoraPrivate&) = delete;

  // The private part of a grid (its own sources reach it as d, tests through this).
  static TCalcoraPrivate& Of(TCalcora& grid) { return *grid.d; }
  static const TCalcoraPrivate& Of(const TCalcora& grid) { return *grid.d; }

  TCalcora* q;

  // The first window creation outside design mode: the cells without a record take
  // the settings of this moment when they are made (an eager grid built every record here).
  void BuildCells();
  // The settings a record made now copies from the grid.
  TCellTemplate CurrentTemplate() const;

  // --- records on demand ---
  // A cell's record exists from the first time something needs it; an untouched cell
  // has none and reads as the record it would get (TCellStore). Code that reaches
  // records uses one of these three (none checks the column against the grid's count;
  // Cell() and CellInGrid do):
  // - FindRecord: the record if made, else nullptr; makes nothing. For code that acts
  //   only on what a cell holds (an entry, a control, a bitmap, a lock, Modified): an
  //   untouched cell holds none of them.
  // - ReadRecord: the record, or its values as made now in `scratch`; makes nothing.
  //   For queries of a cell's settings (type, format, font, brush, outline: drawing,
  //   cell names, sums).
  // - MakeRecord: the record, made if needed. For code that writes a record or hands
  //   one out (TCalcora::Cell and CellList make theirs here).
  // All three give nullptr outside the store, and in design mode (no records then).
  TCell* FindRecord(Longint Col, Longint Row) const;
  const TCell* ReadRecord(Longint Col, Longint Row, TCell& scratch) const;
  // Whether ReadRecord gives a record (or its values) for the cell, without reading it.
  bool Readable(Longint Col, Longint Row) const {
    return !q->Designing() && Col >= 0 && Row >= 0 && Col < CellList.ColCount() && Row < CellList.RowCount();
  }
  TCell* MakeRecord(Longint Col, Longint Row);
  // What the skipping sweep relies on (recalc.cpp). Grid code that changes records
  // outside CalculateCell tells it with one of these three:
  // - InvalidateRecalc: records moved, inserted or deleted (a change of the counts or
  //   the store, and the base grid's row and column moves, call it by themselves). The
  //   sweep then forgets what it knew of each cell's last computation and finds the
  //   cells holding entries again. Cheap; safe at any time, also inside a computation
  //   or a sweep.
  // - NoteEntryWritten: a cell's Formula or CellValue was written (a replacement, a
  //   control's value): the sweeps visit it from now on, and what read it is computed.
  // - NoteCellChanged: a cell's format, type or Modified flag changed (text changes
  //   come from the base grid by themselves).
  void InvalidateRecalc();
  // While one lives, the base grid's text changes send no accessibility notice each;
  // the table is told once, as a reset, when it ends (a load's million texts).
  class TBulkTexts {
   public:
    explicit TBulkTexts(TCalcoraPrivate& d) : D(d), Was(std::exchange(d.FBulkTexts, true)) {}
    ~TBulkTexts();
    TBulkTexts(const TBulkTexts&) = delete;
    TBulkTexts& operator=(const TBulkTexts&) = delete;

   private:
    TCalcoraPrivate& D;
    bool Was;
  };
  bool FBulkTexts = false;
  void NoteCellChanged(Longint Col, Longint Row);
  void NoteEntryWritten(Longint Col, Longint Row);
  // Makes Text the cell's entry as shown and computed (Formula, CellValue and the grid's
  // text), as a handler's replacement or a control's value does.
  void PutEntryTexts(TCell& Cell, Longint Col, Longint Row, const std::string& Text);
  recalc_detail::TShape RecalcShape() const;
  // Recalculate and RecalculateAll: the skipping sweep, or every cell computed.
  void Sweep(bool EveryCell);
  // The plain sweep from (Col, Row) on, in CalcOrder, reading the counts at each step.
  void SweepFrom(Longint Col, Longint Row);
  void SkippingSweep();
  // CalculateCell's steps after its preconditions; answers whether the cell ended
  // computed (a result that computing it again from the same reads would repeat).
  // `cell` is the cell's record, looked up by the caller with nothing run since.
  bool ComputeEntry(Longint ACol, Longint ARow, std::string& source, TCell* cell);
  // Runs a structural change of the store and the base grid; map(c, r) moves a cell's
  // position as the change moves its record (the control index follows it). Layouts
  // that size and scroll notifications ask for meanwhile wait, since the store and the
  // grid may disagree until the change ends; returns whether one was asked for.
  template <typename Change, typename Map>
  bool Restructure(Change change, Map map);
  // A layout now, or when the running structural change ends.
  void RequestLayout();
  // The structural steps written once for both axes; a line of axis Rows is a row.
  Longint LineCount(TAxisKind Axis) const;
  Longint FixedLines(TAxisKind Axis) const;
  void SetLineCount(TAxisKind Axis, Longint Count);
  int LineSize(TAxisKind Axis, Longint Index) const;  // a row's height, a column's width
  void SetLineSize(TAxisKind Axis, Longint Index, int Size);
  // A line of new cells at At, whose records are made as the last line's would be.
  void InsertLineRecords(TAxisKind Axis, Longint At);
  void ShiftLineTexts(TAxisKind Axis, Longint From, Longint To);
  void AddLine(TAxisKind Axis);
  void InsertLine(TAxisKind Axis, Longint Position);
  // A line of new cells at exactly At (0..count), the later ones moving on: the change
  // InsertLine and AddLine make, and what an undone delete or a redone insert makes.
  void InsertLineAt(TAxisKind Axis, Longint At);
  // DeleteLine's steps: whether the line may go (a scrollable one, not the last), its
  // cells emptied, then the line taken out of the texts, the counts and the store
  // (RemoveLineRecords: the records, and the texts of moved cells brought up to date).
  bool LineDeletable(TAxisKind Axis, Longint Position) const;
  void DeleteLine(TAxisKind Axis, Longint Position);
  void ClearDeletedLine(TAxisKind Axis, Longint Position);
  void RemoveLine(TAxisKind Axis, Longint Position);
  void RemoveLineRecords(TAxisKind Axis, Longint Position);
  // Whether the rows after row Row look the same one place on once a row is inserted
  // there (Deleted false) or Row is deleted, with nothing else on screen changing: no
  // controls; for a delete, none of Row's cells with a bitmap.
  bool RowsKeepLook(Longint Row, bool Deleted) const;
  // Empties one cell of a deleted row or column: its controls and bitmap, its texts.
  void ClearDeletedCell(Longint Col, Longint Row);
  // Names, places and shows the controls after records moved.
  void ControlsMoved();
  // A cell of the store showing a text has a record (what deletes and a new sheet look
  // at); a change that moved texts without records (the store not matching the grid
  // after a direct count change) calls this to make them for the texts it moved. Costs
  // a pass over the store's cells, on that path only.
  void AdoptMovedTexts();
  // The cell that was entered showing its Formula, once a change carried its record away
  // from the current cell, shows its CellValue, as a cell left does.
  void ShowValueWhereFormulaLeft();

  // --- cell controls: the index, naming, placement (cell_controls.cpp, cell_layout.cpp)
  // Index of the records that hold controls: FControlCells holds their positions in
  // CellList (store indices, not coordinates), ascending, each once. Make… adds,
  // Remove… and a control's destruction take out; a position stays right while no
  // record moves, whatever ColCount and RowCount do. Anything that moves records
  // (row and column moves, inserts, deletes, a new sheet: sheet_structure.cpp remaps it
  // cell by cell) must then either call ReindexControls or write the holders' new
  // positions into FControlCells (sorted) and set FLayoutOrderStale, before
  // RenameObjects and LayoutObjects. Nothing else needs remapping: the controls on show
  // are kept by address.
  // Rebuilds FControlCells from the store in one pass.
  void ReindexControls();
  // Renames every control to the default name of the cell it now sits in, when
  // DefaultNaming is set: first every name is emptied, then the new ones are given.
  void RenameObjects();
  // Keeps the controls over their cells and hides those of cells out of the
  // scrollable view, growing a row or column that a spin edit or combo box does not
  // fit. Visits the indexed cells only, column by column.
  void LayoutObjects();
  // The making shared by every kind (Control is the kind's class); `setUp` gives the
  // control its content (after the name), `attach` its handlers.
  template <typename Control, typename SetUp, typename Attach>
  void MakeControl(Longint Col, Longint Row, TCellControlKind Kind, const std::string& Name,
                   SetUp setUp, Attach attach);
  void RemoveControl(Longint Col, Longint Row, TCellControlKind Kind);
  TComponent* ControlOwner() const;
  void IndexControlCell(std::size_t index);
  void UnindexControlCell(std::size_t index);
  // The cell positions in LayoutObjects' visiting order (column by column).
  const std::vector<std::size_t>& ControlCellsByColumn();
  // FShownControls: the controls that may be visible, so that a pass hides only those
  // and touches no widget of the other cells out of view. A control shown by anyone
  // (the program included) joins it (eventFilter); held by address, it needs no
  // remapping when records move.
  // Returns whether a hidden control had the keyboard: the focus then went to the
  // grid, whose handlers may have changed anything (cell included).
  bool HideCellControls(const TCell& cell);
  // Hides one control; one with the keyboard gives it to the grid first (handlers of
  // that focus change may run: returns whether it had it).
  bool HideControl(QWidget& widget);
  // A control the grid made was destroyed (by its owner): the cell forgets it.
  void ForgetControl(const QObject* control);
  // The grid goes: its controls, which its viewport destroys afterwards, lose its
  // handlers and watches first.
  void DetachControls();
  // LayoutObjects' steps: one control placed over its cell (growing the row and
  // column first when `grow`), in the viewport's coordinates (where the controls live).
  void PlaceCellControls(const TCell& cell);
  void PlaceControl(const TCell& cell, TCellControlKind Kind, bool grow);
  // Sets a control's geometry; after a drawn move it repaints only what the moved
  // pixels did not bring (see FDrawnMove).
  void SetControlGeometry(QWidget& widget, const QRect& geometry);
  // A control leaves the view: after a drawn move, its moved pixels are repainted.
  void ForgetDrawnPixels(const QWidget& widget);

  // --- cell control events (cell_control_events.cpp) ---
  // The grid's handlers of its controls' events, each given the sending control.
  void CellButtonClick(TButton& Sender);
  void CellButtonEnter(TButton& Sender);
  void CellCheckBoxClick(TCheckBox& Sender);
  void CellComboBoxChange(TComboBox& Sender);
  void CellComboBoxEnter(TComboBox& Sender);
  void CellSpinEditChange(TSpinEdit& Sender);
  void CellSpinEditEnter(TSpinEdit& Sender);
  // What a combo box's and a spin edit's change share (cell_control_events.cpp).
  template <typename Control, typename Read, typename Event, typename Entry>
  void ControlValueChanged(Control& Sender, TCellControlKind Kind, Read read, Event event,
                           Entry entry, bool modified);
  enum class TMoveOrder : std::uint8_t { None, ColFirst, RowFirst };
  // The cell holding Sender as its control of kind Kind: found among the indexed
  // cells (the current cell then moves there in `order`), else read from the name
  // (…col<c>row<r>; EConvertError when it holds no such numbers). Returns whether it
  // was found.
  bool LocateControlCell(const TControl& Sender, TCellControlKind Kind, TMoveOrder order,
                         Longint& col, Longint& row);
  // The indexed cell holding `control` (nullptr: none) as its control of kind Kind;
  // col and row are left alone when there is none.
  bool FindControlCell(const TControl* control, TCellControlKind Kind, Longint& col, Longint& row);
  // After a program's handler ran, the cell a changed control's value goes to: the
  // one holding the control now, else the one it was in (col, row) while no structure
  // change has come since `structure`, which is brought up to date. False: none.
  bool ControlCellAfterHandlers(const TControl* control, TCellControlKind Kind,
                                std::uint64_t& structure, Longint& col, Longint& row);
  void MoveCurrentTo(Longint col, Longint row, TMoveOrder order);
  // The undo step's copy of the cell holding Sender, as it was before its change.
  void CaptureControlCell(const TControl& Sender, TCellControlKind Kind);
  // The entry handlers' steps: the cell made current, the focus kept on the control.
  void EnterCellControl(TControl& Sender, TCellControlKind Kind, TMoveOrder onFinding);
  // A combo box's or spin edit's value as the cell's entry, computed (and the sheet
  // recalculated with CalcOnChange).
  void WriteControlValue(Longint col, Longint row, const std::string& value, bool modified);
  // DrawCell's own steps for a cell with a record: its bitmap, or its brush, text and
  // outline; may raise (DrawCell swallows it).
  // `selected`: a selected cell other than the current one. One on the plain window
  // brush takes the selection colours as a table view's cell does; false when the cell
  // keeps its own look, over which the caller lays the translucent highlight.
  bool PaintCellLook(const TCell& cell, Longint ACol, Longint ARow, const TRect& ARect,
                     bool selected);
  void DrawCellSide(TBorderSide side, const TCell& cell, const TRect& rect);
  // Evaluator handlers.
  void GetCellVariable(const std::string& VarName, Real& VarVal, bool& Accpt);
  // GetCellVariable for the cell (Col, Row) named: false (VarVal untouched) outside
  // the grid; else VarVal is the number its text reads as (0 for none), negated first.
  bool ReadCellNumber(Longint Col, Longint Row, bool Negative, Real& VarVal);
  // The evaluator's handlers are the grid's own (not replaced by the host).
  bool OwnEvaluatorHandlers() const;
  // A formula's expression evaluated as RunEvaluator does, through its compiled form
  // where the text has one (compiled_formulas.cpp).
  bool EvaluateFormula(Longint ACol, Longint ARow, std::string_view Expression, Real& Value);
  void NoteEvaluatorError(std::int16_t Errnum, const std::string& Errtext);
  void ReportEntryError(Longint ACol, Longint ARow, Tctype CellType, const std::string& Contents,
                        const std::string& NewContents);
  bool InGrid(Longint Col, Longint Row) const;
  // Runs step(Col, r) for r from FirstRow to the last row, or step(c, Row) for c from
  // FirstCol to the last column; the bound is taken once, at the start.
  template <typename Step>
  void WalkCol(Longint Col, Longint FirstRow, Step step) {
    const Longint rows = q->RowCount();
    for (Longint r = FirstRow; r < rows; ++r) step(Col, r);
  }
  template <typename Step>
  void WalkRow(Longint Row, Longint FirstCol, Step step) {
    const Longint cols = q->ColCount();
    for (Longint c = FirstCol; c < cols; ++c) step(c, Row);
  }
  // The record of a cell inside the grid (range check, then lookup), made if needed,
  // or nullptr.
  TCell* CellInGrid(Longint Col, Longint Row);
  // Whether the store covers the grid cell for cell (a move may then shift records).
  bool StoreComplete() const;
  // Formula calculation steps: an expression cell's evaluation (formula.cpp) and the
  // walk shared by SumColumn and SumRow (sheet_functions.cpp).
  void ComputeExpression(Longint ACol, Longint ARow, const std::string& Source, TCell& Cell);
  // Sums positions From..To of the column (Axis Cols) or row (Axis Rows) Line.
  Real SumRun(TAxisKind Axis, Longint Line, Longint From, Longint To);
  // SumRun's steps: the line's cache when the recalculation state tracks the grid and
  // the span lies in it (else nullptr), and what one position adds: a number, nothing
  // (no record, an empty text), or a failure reported. An evaluation stops the use of
  // the cache (it sets cache to nullptr): the message loop may have changed anything.
  recalc_detail::TLineCache* SumCache(TAxisKind Axis, Longint Line, Longint From, Longint To);
  enum class TSummed : std::uint8_t { Nothing, Number, Failed };
  TSummed ReadSummed(TAxisKind Axis, Longint Line, Longint At, recalc_detail::TLineCache*& cache, Real& value);

  // The evaluator's handlers, of their own types so that a sweep can tell they are
  // still the grid's (a host may replace them; then nothing is passed over).
  struct TVariableHandler {
    TCalcoraPrivate* Grid;
    void operator()(const std::string& VarName, Real& VarVal, bool& Accpt) const {
      Grid->GetCellVariable(VarName, VarVal, Accpt);
    }
  };
  struct TErrorHandler {
    TCalcoraPrivate* Grid;
    void operator()(std::int16_t Errnum, const std::string& Errtext) const {
      Grid->NoteEvaluatorError(Errnum, Errtext);
    }
  };

  // --- change notifications: the Qt signals (grid_signals.cpp) ---
  // What changes the sheet is noted here as it happens, and nothing is emitted then:
  // FlushSignals emits it once the outermost TEventHold ends (every input event of the
  // grid, its viewport, editor and controls, and every public operation that changes
  // the sheet runs inside one), in the order noted, reading the grid as it is by then.
  // A slot may do anything to the grid: what it changes is noted and emitted by the
  // same flush. Nothing keeps a record: the queue holds coordinates and copies of texts,
  // and a structure change moves the coordinates queued before it (NoteLines…).
  //
  // Change detection of cells, in this one place for every kind of notification:
  // - TouchCell(c, r): called by each entry point that may write a cell's Formula or
  //   CellValue (CalculateCell, SetCellText, PutEntryTexts, SelectCell for both cells,
  //   a cell format, a control's value or removal) before it writes. The first touch of
  //   a cell since the last flush copies its three texts (Formula, CellValue, shown
  //   text).
  // - NoteTextChanged(c, r): the base grid changed a cell's shown text; a cell not
  //   touched before is changed for sure.
  // At the flush a touched cell is reported when one of its texts differs from its
  // copy. Nothing is copied while no receiver wants cells (WantsCellChanges), nor an
  // entry's failure or type mismatch queued without a receiver of its signal. Another
  // kind of notification (accessibility events, say) shares all of this: it widens
  // WantsCellChanges to its own listeners and sends its own notice where EmitSignal
  // sends each signal, which is when the grid is whole.
  struct TPendingSignal {
    enum class TKind : std::uint8_t {
      Cell, RowsInserted, RowsRemoved, ColumnsInserted, ColumnsRemoved, RowMoved,
      ColumnMoved, SheetCleared, Button, CheckBox, ComboBox, SpinEdit, EntryError,
      TypeViolation,
    };
    TKind Kind = TKind::Cell;
    Longint Col = 0, Row = 0;  // the cell; first and count; from and to
    bool Known = false;        // Cell: the texts below are the cell's before the change
    bool Flag = false;         // CheckBox: checked
    Longint Value = 0;         // SpinEdit
    std::string Formula, CellValue, Shown;  // Cell: the copies
    std::string Name, Text;    // controls: name and caption or text; entries: the entry
    bool HasCell() const { return Kind == TKind::Cell || Kind >= TKind::Button; }
    static TPendingSignal Of(TKind Kind, Longint Col, Longint Row) {
      TPendingSignal signal;
      signal.Kind = Kind;
      signal.Col = Col;
      signal.Row = Row;
      return signal;
    }
  };
  bool WantsCellChanges() const;
  // Whether the grid's signal has a receiver now: exact, and cheap for one that never
  // had any (Bit: its bit in FConnected).
  bool Listened(const QMetaMethod& Signal, std::uint64_t Bit) const;
  void TouchCell(Longint Col, Longint Row);
  void NoteTextChanged(Longint Col, Longint Row);
  void NoteSignal(TPendingSignal Signal);
  // A control's use or an entry's failure, after its event ran.
  void NoteControlSignal(TPendingSignal::TKind Kind, Longint Col, Longint Row, std::string Name,
                         std::string Text, bool Flag = false, Longint Value = 0);
  void NoteEntrySignal(TPendingSignal::TKind Kind, Longint Col, Longint Row, std::string Entry);
  // Structure changes, noted as they are made (queued coordinates follow them). Count
  // changes made outside the structure operations (SetColCount, SetRowCount) are
  // noted as lines added at the end or taken from it (SizeChanging).
  void NoteLinesInserted(TAxisKind Axis, Longint First, Longint Count);
  void NoteLinesRemoved(TAxisKind Axis, Longint First, Longint Count);
  void NoteLineMoved(TAxisKind Axis, Longint From, Longint To);
  void NoteSheetCleared();
  // Runs map(col, row) over the queued coordinates; false (map cleared them) drops a
  // queued cell change.
  template <typename Map>
  void MoveQueuedCells(Map map);
  bool SignalsPending() const;
  void FlushSignals();
  void EmitSignal(const TPendingSignal& Signal);
  static std::uint64_t PendingKey(Longint Col, Longint Row) {
    return (std::uint64_t{static_cast<std::uint32_t>(Col)} << 32) | static_cast<std::uint32_t>(Row);
  }
  // Bit i: the grid's signal of relative method index i has had a receiver (every
  // bit for an index beyond them). Atomic: a connection may be made from any thread.
  std::atomic<std::uint64_t> FConnected{0};
  std::deque<TPendingSignal> FSignals;
  std::unordered_set<std::uint64_t> FPendingCells;  // the cells queued, by PendingKey
  Longint FSignalledCol = 1, FSignalledRow = 1;      // the current cell last signalled
  TGridRect FSignalledSelection{1, 1, 1, 1};         // the selection last signalled
  bool FFlushing = false;
  bool FGoing = false;        // the grid is being destroyed
  bool FFlushQueued = false;  // an error ended a hold: the flush comes from the event loop

  // --- clipboard and clearing (clipboard.cpp) ---
  // The one path by which a paste, a clear and a cut write cells: from (Col, Row) on,
  // each entry of Block goes in as if typed (SetCellText), with its look first when
  // the block carries looks; locked cells are skipped and nothing is written outside
  // the sheet; with CalcOnChange the sheet is recalculated once at the end. One call is
  // one user operation: undo is to record it as one step.
  // Answers the message for what did not fit or failed (empty: all went in).
  std::string ApplyEntries(Longint Col, Longint Row, const clipboard_detail::TEntryBlock& Block);
  // The selected range (the current cell included): its entries, looks and the texts
  // the grid shows there (a current cell showing its Formula gives its computed text).
  clipboard_detail::TCopiedCells SelectedCells() const;
  // The clipboard's cells as a block: the grid's own type, an HTML table or text.
  static bool ReadClipboardBlock(clipboard_detail::TEntryBlock& Block);
  bool UsesKeys() const;  // not in design mode
  // A clipboard or editing key (UseClipboard, UseEditKeys): runs it and answers true.
  bool RunEditKey(const QKeyEvent& Event);
  bool IsEditKey(const QKeyEvent& Event) const;
  static bool IsUndoKey(const QKeyEvent& Event);
  static bool IsRedoKey(const QKeyEvent& Event);
  bool FUseClipboard = true;
  bool FUseEditKeys = true;

  // --- the cell menu (context_menu.cpp) ---
  // Fills Menu with the cell commands for the current cell and selection, each
  // enabled only where it can act.
  void FillCellMenu(QMenu& Menu);
  bool FUseCellMenu = true;

  // --- failed entries (cell_marks.cpp) ---
  // A cell's name as a user reads it (B3), counted from the first scrollable cell.
  std::string CellDisplayName(Longint Col, Longint Row) const;
  // "B3: Division by zero" for a cell whose entry failed or whose last computation
  // reported an error; empty otherwise. What a tooltip and a screen reader read.
  std::string EntryErrorText(Longint Col, Longint Row) const;
  // The message a failure is marked with: the evaluator's, else one naming what failed.
  static std::string FailureMessage(Tctype CellType, const std::string& Contents,
                                    std::string EvaluatorMessage);
  // ReportEntryError notes the failure of (Col, Row) with the message of its cause.
  void NoteEntryFailure(Longint Col, Longint Row, std::string Message);
  // After CalculateCell computed (Col, Row): a mark noted since Serial stays; a cell
  // still Modified is marked; a cell computed cleanly loses its mark.
  void SettleEntryMark(Longint Col, Longint Row, std::uint64_t Serial);
  // DrawCell's one step for the mark in the cell's top-right corner.
  void DrawEntryMark(Longint Col, Longint Row, const TRect& Rect);
  // Structural changes carry the marks with their cells (map as in Restructure).
  template <typename Map>
  void RemapEntryMarks(Map map) {
    if (FEntryMarks.empty()) return;
    std::map<std::pair<Longint, Longint>, TEntryMark> moved;
    for (auto& [at, mark] : FEntryMarks) {
      Longint c = at.first, r = at.second;
      map(c, r);
      if (c >= 0 && r >= 0) moved.emplace(std::pair{c, r}, std::move(mark));
    }
    FEntryMarks = std::move(moved);
  }
  struct TEntryMark {
    std::string Message;
    std::uint64_t Serial = 0;
  };
  std::map<std::pair<Longint, Longint>, TEntryMark> FEntryMarks;
  std::uint64_t FMarkSerial = 0;
  std::string FEvaluatorMessage;  // the last evaluator error, until a report takes it
  bool FMarkFailedEntries = true;

  std::unique_ptr<TBrush> FSavedBrush;
  std::unique_ptr<TPen> FSavedPen;
  std::unique_ptr<TFont> FSavedFont;
  // Row-major: record of (c, r) at r * ColCount + c; operator[] makes the record.
  TCellStore CellList;
  int FRestructuring = 0;       // depth of running structural changes
  bool FLayoutPending = false;  // a layout was asked for during one
  std::vector<std::size_t> FControlCells;  // see ReindexControls
  // The cell a move entered showing its Formula (Showoptions), kept to where structural
  // changes carry its record.
  std::optional<std::pair<Longint, Longint>> FFormulaShownAt;
  std::vector<const QObject*> FShownControls;  // ascending; see HideCellControls
  // FControlCells column by column, for FLayoutOrderCols columns; rebuilt when stale.
  std::vector<std::size_t> FLayoutOrder;
  Longint FLayoutOrderCols = -1;
  bool FLayoutOrderStale = true;
  std::uint64_t FLayoutGrowths = 0;  // rows and columns grown by LayoutObjects
  // An undo step is put back with its own sizes: the layout grows no row or column.
  bool FKeepSizes = false;
  // The scroll step being laid out moved the drawn pixels of `area` (viewport
  // coordinates) by `by`; empty area outside such a step.
  struct TDrawnMove {
    QPoint by;
    QRect area;
  } FDrawnMove;
  QPointer<QWidget> FLastTabControl;  // the control made last, for the Tab order
  // Depth of the grid's own focus moves (a cell's control given the keyboard, a
  // focused control hidden): a control's entry then moves no current cell.
  int FOwnFocusMoves = 0;
  // The cells the running selection checks move to, innermost last: a control's
  // entry there moves nothing.
  std::vector<std::pair<Longint, Longint>> FEntering;
  bool FRenaming = false;  // RenameObjects runs: texts following names are no changes
  bool FCellsPending = true;
  bool FDesignedWindow = false;  // a window was created in design mode
  bool FStretchBitmap = false;
  std::unique_ptr<TFigura> FEvaluator;
  TAlignment FDefaultCellAlignment = taLeftJustify;
  Tsoptions FShowoptions = ssformulas;
  bool FShowZeros = false;
  Tcoptions FCalcOrder = coRows;
  bool FCalcOnChange = false;
  TFloatFormat FDefaultCellformat = ffNumber;
  std::int16_t FDecimals = 2;
  Tctype FDefaultCellType = ctformula;
  bool FDefaultNaming = true;
  Talignoptions FObjectAlignment = alfill;
  std::unique_ptr<recalc_detail::TRecalcState> FRecalc;
  std::uint64_t FStructure = 0;  // counts structure changes
  int FSweeping = 0;             // skipping sweeps running (a nested one is plain)
  bool FPlainSweeps = false;     // Recalculate computes every cell (tests compare the two)
  bool FTextFormulas = false;    // formulas skip their compiled forms (tests compare the two)

  // The undo history (undo.cpp): told of each change before it is made.
  std::unique_ptr<TUndoRecorder> FUndo;
};

}  // namespace calcora
