// TCalcora: the worksheet grid. A string grid whose every cell, header cells
// included, carries a typed record (TCell): numbers and formulas computed by the
// grid's own evaluator, texts, dates, times; each cell with its own format,
// alignment, font, brush, outline, lock and bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QRect>

#include "calcora/cell.h"
#include "calcora/cell_store.h"
#include "calcora/enums.h"
#include "calcora/export.h"
#include "evaluator/evaluator.h"
#include "ui/controls.h"
#include "ui/graphics.h"
#include "ui/string_grid.h"

namespace calcora {

namespace recalc_detail {
class TRecalcState;
struct TShape;
}  // namespace recalc_detail

// Program-wide flags that link the grid's routines (one set for all grids).
extern CALCORA_EXPORT bool DeletingColumn;  // set while a deleted column's cells are cleared
extern CALCORA_EXPORT bool EntryRefused;    // CalculateCell rejected the entry of the cell
extern CALCORA_EXPORT bool EvalFailed;      // the evaluator reported an error
extern CALCORA_EXPORT bool Recalculating;   // a recalculation sweep runs

// Event types: methods of the handling object without a sender parameter.
using TCellvioltype = std::function<void(Longint icol, Longint irow, Tctype Celltype,
                                         Tctype CellEntrytype, const std::string& cellstring,
                                         std::string& NewCellstring, bool& changecelltype)>;
using TCellErrtype = std::function<void(Longint icol, Longint irow, Tctype Celltype,
                                        const std::string& Cellcontents,
                                        std::string& NewCellcontents)>;
using TMyEventtype = std::function<void(Longint col, Longint row, const std::string& Name,
                                        const std::string& Caption)>;
using TCellEventtype = std::function<void(Longint oldcol, Longint oldrow, Longint newcol,
                                          Longint newrow, bool& confirm)>;
using TRoweventtype = std::function<void(Longint oldrow, Longint newrow, bool& confirm)>;
using TColEventtype = std::function<void(Longint oldcol, Longint newcol, bool& confirm)>;
using TComboEventtype = std::function<void(Longint col, Longint row, const std::string& N,
                                           const std::string& T)>;
using TcheckEventtype =
    std::function<void(Longint col, Longint row, const std::string& N, bool Value)>;
using TSpinEventtype =
    std::function<void(Longint col, Longint row, const std::string& Name, Longint value)>;

// Turns a displayed number back into plain number text: drops the thousands
// separators and the currency symbol; for ffCurrency also the parentheses, a
// parenthesised text becoming negative.
CALCORA_EXPORT std::string StripNumberFormat(const std::string& Text, TFloatFormat Format);

class CALCORA_EXPORT TCalcora : public TStringGrid {
  Q_OBJECT
  Q_PROPERTY(bool DefaultNaming READ DefaultNaming WRITE SetDefaultNaming)
  Q_PROPERTY(calcora::Talignoptions ObjectAlignment READ ObjectAlignment WRITE SetObjectAlignment)
  Q_PROPERTY(calcora::Tsoptions Showoptions READ Showoptions WRITE SetShowoptions)
  Q_PROPERTY(bool ShowZeros READ ShowZeros WRITE SetShowZeros)
  Q_PROPERTY(calcora::Tcoptions CalcOrder READ CalcOrder WRITE SetCalcOrder)
  Q_PROPERTY(bool CalcOnChange READ CalcOnChange WRITE SetCalcOnChange)
  Q_PROPERTY(calcora::TFloatFormat DefaultCellformat READ DefaultCellformat WRITE SetDefaultCellformat)
  Q_PROPERTY(calcora::Tctype DefaultCellType READ DefaultCellType WRITE SetDefaultCellType)
  Q_PROPERTY(int Decimals READ DecimalsProperty WRITE SetDecimalsProperty)
  Q_PROPERTY(bool StretchBitmap READ StretchBitmap WRITE SetStretchBitmap)
  Q_PROPERTY(calcora::TAlignment DefaultCellAlignment READ DefaultCellAlignment WRITE SetDefaultCellAlignment)
  Q_PROPERTY(QString Version READ VersionProperty WRITE SetVersionProperty)

 public:
  explicit TCalcora(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TCalcora() override;

  // --- published settings (plain: writing one changes nothing else at once) ---
  bool DefaultNaming() const { return FDefaultNaming; }
  void SetDefaultNaming(bool v) { FDefaultNaming = v; }
  Talignoptions ObjectAlignment() const { return FObjectAlignment; }
  void SetObjectAlignment(Talignoptions v) { FObjectAlignment = v; }
  Tsoptions Showoptions() const { return FShowoptions; }
  void SetShowoptions(Tsoptions v) { FShowoptions = v; }
  bool ShowZeros() const { return FShowZeros; }
  void SetShowZeros(bool v) { FShowZeros = v; }
  Tcoptions CalcOrder() const { return FCalcOrder; }
  void SetCalcOrder(Tcoptions v) { FCalcOrder = v; }
  bool CalcOnChange() const { return FCalcOnChange; }
  void SetCalcOnChange(bool v) { FCalcOnChange = v; }
  TFloatFormat DefaultCellformat() const { return FDefaultCellformat; }
  void SetDefaultCellformat(TFloatFormat v) { FDefaultCellformat = v; }
  Tctype DefaultCellType() const { return FDefaultCellType; }
  void SetDefaultCellType(Tctype v) { FDefaultCellType = v; }
  std::int16_t Decimals() const { return FDecimals; }
  void SetDecimals(std::int16_t v) { FDecimals = v; }
  bool StretchBitmap() const { return FStretchBitmap; }
  void SetStretchBitmap(bool v) { FStretchBitmap = v; }
  TAlignment DefaultCellAlignment() const { return FDefaultCellAlignment; }
  void SetDefaultCellAlignment(TAlignment v) { FDefaultCellAlignment = v; }
  // Always "3.1", whatever is written.
  std::string Version() const { return "3.1"; }
  void SetVersion(const std::string&) { FVersion = "3.1"; }

  // --- events ---
  TMyEventtype OnButtonClick;     // a cell's button was pressed
  TComboEventtype OnComboChange;  // the user picked or typed in a cell's combo box
  TcheckEventtype OnCheckClick;   // a cell's check box changed
  TSpinEventtype OnSpinChange;    // a cell's spin edit changed
  // Before the current cell moves, in the order row exit, row enter (when the row
  // changes), column exit, column enter (when the column changes), cell exit, cell
  // enter; a handler that sets confirm to false keeps the current cell, and no later
  // one fires.
  TCellEventtype OnCellEnter;
  TCellEventtype OnCellExit;
  TRoweventtype OnRowEnter;
  TRoweventtype OnRowExit;
  TColEventtype OnColEnter;
  TColEventtype OnColExit;
  // A formula or sum failed; a handler may fill NewCellcontents to replace the text.
  TCellErrtype OnCellEntryError;
  // An entry does not fit the cell's type: changecelltype true takes the entry's type,
  // otherwise the entry is refused and the cell shows NewCellstring.
  TCellvioltype OnCellTypeViol;
  // OnKeyPress, OnExit, OnColumnMoved and OnRowMoved are the base grid's members.

  // --- cell store ---
  // Row * ColCount + Col, in 64 bits so that no sheet size wraps it.
  std::int64_t CellIndex(Longint Col, Longint Row) const {
    return std::int64_t{Row} * ColCount() + Col;
  }
  // The most cells a sheet may have: as many records as the computer's physical
  // memory holds (and at most the largest Longint). A count change beyond it raises
  // EOutOfMemory naming the cell count and leaves the grid at its size.
  static std::int64_t MaxCellCount();
  // The record of (Col, Row), or nullptr when the index lies outside the store or
  // the column outside 0..ColCount-1.
  TCell* Cell(Longint Col, Longint Row);
  const TCell* Cell(Longint Col, Longint Row) const;
  // The number of records (0 until the window is first created outside design mode).
  Longint CellCount() const { return static_cast<Longint>(CellList.size()); }
  // Empty while the store holds ColCount × RowCount records in row-major order, each
  // naming its own column and row (or no records, before they are built); otherwise
  // a description of what is wrong.
  std::string StoreFault() const;
  Tctype GetCellType(Longint Col, Longint Row) const;
  void SetCellType(Longint Col, Longint Row, Tctype Value);

  // --- styling (the grid copies the font and brush; they stay the caller's) ---
  void SetCellFont(Longint Col, Longint Row, const TFont& AFont);
  void SetColFont(Longint Col, const TFont& AFont);
  void SetRowFont(Longint Row, const TFont& AFont);
  void SetCellAlignment(Longint Col, Longint Row, TAlignment Value);
  void SetColAlignment(Longint Col, TAlignment Value);
  void SetRowAlignment(Longint Row, TAlignment Value);
  void SetCellBrush(Longint Col, Longint Row, const TBrush& ABrush);
  void SetColBrush(Longint Col, const TBrush& ABrush);  // header cells stay
  void SetRowBrush(Longint Row, const TBrush& ABrush);  // header cells stay
  void SetCellFormat(Longint Col, Longint Row, TFloatFormat Format, std::int16_t Decimals);
  void SetColFormat(Longint Col, TFloatFormat Format, std::int16_t Decimals);
  void SetRowFormat(Longint Row, TFloatFormat Format, std::int16_t Decimals);

  // --- locking and hiding ---
  void LockCell(Longint Col, Longint Row);
  void LockCol(Longint Col);
  void LockRow(Longint Row);
  void UnlockAllCells();
  void UnlockCol(Longint Col);
  void UnlockCell(Longint Col, Longint Row);
  void HideRow(Longint Row);
  void HideCol(Longint Col);

  // --- formulas ---
  // A cell name (a1, B10, aa3) as (Col, Row) counted from the first non-fixed cell.
  // Raises EConvertError when the digit part is not a whole number. A name without a
  // digit, or whose letter part holds anything but letters, gives (-1, -1).
  void ParseCellName(const std::string& Name, Longint& Col, Longint& Row) const;
  // Classifies, checks and computes the entry of one cell.
  void CalculateCell(Longint ACol, Longint ARow);
  // Computes every non-fixed cell once, in CalcOrder. Cells whose result cannot differ
  // from their last computation (nothing they read changed since, and it reported
  // nothing) are passed over: results, order and events are those of computing each.
  // The grid notices changes made through its operations (texts, entries, formats,
  // types, structure); after writing a record's fields directly, use RecalculateAll.
  void Recalculate();
  // Recalculate without passing over any cell: every non-fixed cell is computed.
  void RecalculateAll();
  // Puts a text into a cell as if typed, and computes it.
  void SetCellText(Longint ACol, Longint ARow, const std::string& Text);
  // Sheet functions.
  Real EvalSum(const std::string& S, Longint ACol, Longint ARow);
  Real SumColumn(Longint Col, Longint FromRow, Longint ToRow);
  Real SumRow(Longint Row, Longint FromCol, Longint ToCol);
  static std::string EvalDate(const std::string& S);
  static std::string EvalTime(const std::string& S);

  // --- sheet structure ---
  // Rows and columns follow their cells' records, texts, controls and bitmaps; formulas
  // keep their text and nothing is recalculated. Row heights and column widths stay
  // with their positions, except where noted. Bad positions do nothing, silently.

  // One column (row) of new empty cells after the last one; no existing record moves.
  void AddCol();
  void AddRow();
  // One column (row) of new empty cells in front of `column` (`row`); a position at or
  // past the last one inserts in front of the last, a negative one does nothing. The
  // columns (rows) from there on move one place on with everything they carry; the
  // canvas is left with the saved pen, brush and font. InsertCol then makes (column,
  // FixedRows) the current cell through the selection check (which may refuse).
  void InsertCol(Longint column);
  void InsertRow(Longint row);
  // Removes a scrollable column (row): its controls and bitmaps, texts and records. The
  // later ones close the gap, their shown texts rewritten from their CellValue, and the
  // freed position takes the width (height) the next one had. A fixed one, one outside
  // the grid, or the only scrollable one is left alone. DeleteCol sets DeletingColumn
  // while it clears each cell of the column.
  void DeleteCol(Longint column);
  void DeleteRow(Longint row);
  // Empties every cell's texts and removes every control and bitmap. Counts, types,
  // formats, styles, locks and sizes stay (but where a cleared bitmap resets them).
  void MakeNewSheet();

  TFigura& Evaluator() { return *FEvaluator; }

  // --- cell controls (cell_controls.cpp) ---
  // Real widgets laid over a cell: siblings of the grid, placed in the coordinates of
  // the grid's parent window and owned by it for naming (the parent itself when it is
  // a component, otherwise a naming owner kept on the parent, shared by the grids
  // there). A grid without a parent window, or coordinates outside the grid, make
  // nothing. A cell holds at most one control of each kind; the one made last is in
  // front. Making one sets the cell's CellType to ctobject and its ObjectAlignment to
  // the grid's, places it (a combo box or spin edit widens its column, plus 4 pixels
  // with alcenter, and heightens its row to fit) and runs LayoutObjects; making a kind
  // the cell already holds only runs LayoutObjects. An empty Name gives the default
  // name (Checkboxcol2row3, Buttoncol2row3, Combocol2row3, Spineditcol2row3). A name
  // another component of the owner bears, or that is no identifier, raises
  // EComponentError; the control then stays in the cell, hidden, without caption or
  // handlers, and the cell's type is unchanged. No control event fires while making.
  void MakeCheckBox(Longint Col, Longint Row, const std::string& Caption, bool Checked,
                    const std::string& Name);
  void MakeButton(Longint Col, Longint Row, const std::string& Caption, const std::string& Name);
  // No items; an editable style shows the name in its edit field.
  void MakeComboBox(Longint Col, Longint Row, TComboBoxStyle Style, const std::string& Name);
  // The cell's shown text, Formula and CellValue become Value as decimal text.
  void MakeSpinEdit(Longint Col, Longint Row, std::int16_t Value, const std::string& Name);
  // Appends Text to the cell's combo box items (duplicates allowed); no combo box:
  // nothing. No layout, no event.
  void AddComboItem(Longint Col, Longint Row, const std::string& Text);
  // Take one control out of a cell (deleted rows and columns and a new sheet use
  // them; a program may too): the cell's shown text, Formula and CellValue become
  // empty, the control is hidden, loses its name and handlers at once and is deleted
  // when control returns to the event loop (so a control's own handler may remove
  // it). CellType and ObjectAlignment stay; no layout, no event. No such control:
  // nothing.
  void RemoveCheckBox(Longint Col, Longint Row);
  void RemoveButton(Longint Col, Longint Row);
  void RemoveComboBox(Longint Col, Longint Row);
  void RemoveSpinEdit(Longint Col, Longint Row);

  // --- cell bitmaps (cell_bitmaps.cpp) ---
  // The cell keeps its own copy of Bitmap (the caller may free it at once) and shows
  // it instead of its text. Without StretchBitmap, the row takes the bitmap's height
  // and the column its width. Repaints and runs LayoutObjects. Outside the grid:
  // nothing.
  void PutBitMap(Longint Col, Longint Row, const TBitmap& Bitmap);
  // Drops the cell's bitmap (if any); without StretchBitmap, the row and column go
  // back to DefaultRowHeight and DefaultColWidth, bitmap or not. Repaints and runs
  // LayoutObjects. Outside the grid: nothing.
  void ClearBitmap(Longint Col, Longint Row);


  // Saved canvas objects (absent until the window is created).
  const TBrush* SavedBrush() const { return FSavedBrush.get(); }
  const TPen* SavedPen() const { return FSavedPen.get(); }
  const TFont* SavedFont() const { return FSavedFont.get(); }
  bool CellsPending() const { return FCellsPending; }

 protected:
  void TextsChanged(Longint c, Longint r) override;
  void CreateWnd() override;
  void Loaded() override;
  void DrawCell(Longint ACol, Longint ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(Longint ACol, Longint ARow) override;
  void SetEditText(Longint ACol, Longint ARow, const std::string& Value) override;
  void RowMoved(Longint FromIndex, Longint ToIndex) override;
  void ColumnMoved(Longint FromIndex, Longint ToIndex) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void TopLeftChanged() override;
  void Resized() override;
  // With controls on show, a scroll step moves the drawn area in the parent (cells
  // and controls together) and the following pass moves the controls over it unpainted.
  bool MoveDrawnCells(int dx, int dy, const QRect& cells) override;
  // The controls are the grid's siblings: they follow the grid when it moves.
  void moveEvent(QMoveEvent* event) override;
  // Notes a cell control being shown (by the grid or by the program).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SizeChanging(Longint NewColCount, Longint NewRowCount) override;

 private:
  // Qt property adapters (a .ui file stores these).
  int DecimalsProperty() const { return FDecimals; }
  void SetDecimalsProperty(int v) { FDecimals = static_cast<std::int16_t>(v); }
  QString VersionProperty() const { return QStringLiteral("3.1"); }
  void SetVersionProperty(const QString&) { FVersion = "3.1"; }

  void BuildCells();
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
  bool ComputeEntry(Longint ACol, Longint ARow, std::string& source);
  // A record for (column, row) with the settings new cells start with.
  TCell NewCell(Longint column, Longint row);
  // Runs a structural change of the store and the base grid; map(c, r) moves a cell's
  // position as the change moves its record (the control index follows it). Layouts
  // that size and scroll notifications ask for meanwhile wait, since the store and the
  // grid may disagree until the change ends; returns whether one was asked for.
  template <typename Change, typename Map>
  bool Restructure(Change change, Map map);
  // A layout now, or when the running structural change ends.
  void RequestLayout();
  // The structural steps written once for both axes: Rows picks rows, else columns.
  Longint LineCount(bool Rows) const;
  void SetLineCount(bool Rows, Longint Count);
  // A line of new records at At, made as the last line's.
  void InsertLineRecords(bool Rows, Longint At);
  void ShiftLineTexts(bool Rows, Longint From, Longint To);
  void AddLine(bool Rows);
  void InsertLine(bool Rows, Longint Position);
  void DeleteLine(bool Rows, Longint Position);
  // Whether the rows after row Row look the same one place on once a row is inserted
  // there (Deleted false) or Row is deleted, with nothing else on screen changing: no
  // controls; for a delete, none of Row's cells with a bitmap.
  bool RowsKeepLook(Longint Row, bool Deleted) const;
  // Empties one cell of a deleted row or column: its controls and bitmap, its texts.
  void ClearDeletedCell(Longint Col, Longint Row);
  // Names, places and shows the controls after records moved.
  void ControlsMoved();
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
  // The grid goes: its controls keep living with their owner, without its handlers.
  void DetachControls();
  // LayoutObjects' steps: one control placed over its cell (growing the row and
  // column first when `grow`), and a cell's rectangle in the coordinates of the
  // grid's parent (where the controls live).
  void PlaceCellControls(const TCell& cell);
  void PlaceControl(const TCell& cell, TCellControlKind Kind, bool grow);
  TRect CellRectInParent(Longint Col, Longint Row) const;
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
  // The entry handlers' steps: the cell made current, the focus kept on the control.
  void EnterCellControl(TControl& Sender, TCellControlKind Kind, TMoveOrder onFinding);
  // A combo box's or spin edit's value as the cell's entry, computed (and the sheet
  // recalculated with CalcOnChange).
  void WriteControlValue(Longint col, Longint row, const std::string& value, bool modified);
  // DrawCell's own steps for a cell with a record: its bitmap, or its brush, text and
  // outline; may raise (DrawCell swallows it).
  void PaintCellLook(const TCell& cell, Longint ACol, Longint ARow, const TRect& ARect);
  void DrawCellSide(TBorderSide side, const TCell& cell, const TRect& rect);
  // Evaluator handlers.
  void GetCellVariable(const std::string& VarName, Real& VarVal, bool& Accpt);
  void NoteEvaluatorError(std::int16_t Errnum, const std::string& Errtext);
  void ReportEntryError(Longint ACol, Longint ARow, Tctype CellType, const std::string& Contents,
                        const std::string& NewContents);
  bool InGrid(Longint Col, Longint Row) const;
  // Runs step(Col, r) for r from FirstRow to the last row, or step(c, Row) for c from
  // FirstCol to the last column; the bound is taken once, at the start.
  template <typename Step>
  void WalkCol(Longint Col, Longint FirstRow, Step step) {
    const Longint rows = RowCount();
    for (Longint r = FirstRow; r < rows; ++r) step(Col, r);
  }
  template <typename Step>
  void WalkRow(Longint Row, Longint FirstCol, Step step) {
    const Longint cols = ColCount();
    for (Longint c = FirstCol; c < cols; ++c) step(c, Row);
  }
  // The record of a cell inside the grid (range check, then lookup), or nullptr.
  TCell* StyledCell(Longint Col, Longint Row);
  // Whether the store holds one record per grid cell (a move may then shift them).
  bool StoreComplete() const;
  // Formula calculation steps: an expression cell's evaluation (formula.cpp) and the
  // walk shared by SumColumn and SumRow (sheet_functions.cpp).
  void ComputeExpression(Longint ACol, Longint ARow, const std::string& Source);
  Real SumRun(Longint Line, Longint From, Longint To, bool AlongColumn);

  // The evaluator's handlers, of their own types so that a sweep can tell they are
  // still the grid's (a host may replace them; then nothing is passed over).
  struct TVariableHandler {
    TCalcora* Grid;
    void operator()(const std::string& VarName, Real& VarVal, bool& Accpt) const {
      Grid->GetCellVariable(VarName, VarVal, Accpt);
    }
  };
  struct TErrorHandler {
    TCalcora* Grid;
    void operator()(std::int16_t Errnum, const std::string& Errtext) const {
      Grid->NoteEvaluatorError(Errnum, Errtext);
    }
  };
  friend struct TCalcoraTestPeer;  // tests switch a grid to plain sweeps

  std::unique_ptr<TBrush> FSavedBrush;
  std::unique_ptr<TPen> FSavedPen;
  std::unique_ptr<TFont> FSavedFont;
  TCellStore CellList;  // row-major: record of (c, r) at r * ColCount + c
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
  // The scroll step being laid out moved the drawn pixels of `area` (parent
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
  std::string FVersion = "3.1";
  bool FDefaultNaming = true;
  Talignoptions FObjectAlignment = alfill;
  std::unique_ptr<recalc_detail::TRecalcState> FRecalc;
  std::uint64_t FStructure = 0;  // counts structure changes
  int FSweeping = 0;             // skipping sweeps running (a nested one is plain)
  bool FPlainSweeps = false;     // Recalculate computes every cell (tests compare)
};

}  // namespace calcora
