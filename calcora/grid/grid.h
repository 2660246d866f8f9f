// TCalcora: the worksheet grid. A string grid whose every cell, header cells
// included, carries a typed record (TCell): numbers and formulas computed by the
// grid's own evaluator, texts, dates, times; each cell with its own format,
// alignment, font, brush, outline, lock and bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QRect>

#include "calcora/grid/cell.h"
#include "calcora/grid/enums.h"
#include "calcora/grid/export.h"
#include "calcora/grid/sheet_file.h"
#include "calcora/evaluator/evaluator.h"
#include "calcora/ui/controls.h"
#include "calcora/ui/graphics.h"
#include "calcora/ui/string_grid.h"

class QIODevice;
class QUndoStack;

namespace calcora {
class TCalcoraPrivate;
class TUndoRecorder;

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

// Turns a displayed number back into plain number text, as the regional text-to-float
// conversion reads it: a number as the grid shows it or as it is typed with the regional
// settings (TryReadRegionalNumber; parentheses mean negative for ffCurrency) loses its
// thousands separators and currency string. Any other text loses every thousands
// separator and first character of the currency string (for ffCurrency also the
// parentheses), unless that would make it read as a number: then it stays as it is.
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
  Q_PROPERTY(bool UseClipboard READ UseClipboard WRITE SetUseClipboard)
  Q_PROPERTY(bool UseEditKeys READ UseEditKeys WRITE SetUseEditKeys)
  Q_PROPERTY(bool UseCellMenu READ UseCellMenu WRITE SetUseCellMenu)
  Q_PROPERTY(bool MarkFailedEntries READ MarkFailedEntries WRITE SetMarkFailedEntries)
  Q_PROPERTY(int UndoLimit READ UndoLimit WRITE SetUndoLimit)

 public:
  explicit TCalcora(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TCalcora() override;

  // --- published settings (plain: writing one changes nothing else at once) ---
  bool DefaultNaming() const;
  void SetDefaultNaming(bool v);
  Talignoptions ObjectAlignment() const;
  void SetObjectAlignment(Talignoptions v);
  Tsoptions Showoptions() const;
  void SetShowoptions(Tsoptions v);
  bool ShowZeros() const;
  void SetShowZeros(bool v);
  Tcoptions CalcOrder() const;
  void SetCalcOrder(Tcoptions v);
  bool CalcOnChange() const;
  void SetCalcOnChange(bool v);
  TFloatFormat DefaultCellformat() const;
  void SetDefaultCellformat(TFloatFormat v);
  Tctype DefaultCellType() const;
  void SetDefaultCellType(Tctype v);
  std::int16_t Decimals() const;
  void SetDecimals(std::int16_t v);
  bool StretchBitmap() const;
  void SetStretchBitmap(bool v);
  TAlignment DefaultCellAlignment() const;
  void SetDefaultCellAlignment(TAlignment v);
  // Always "3.1", whatever is written.
  std::string Version() const { return "3.1"; }
  void SetVersion(const std::string&);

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
  // The most cells a sheet may have: the largest Longint (records cost only where
  // cells hold something). A count change beyond it, or to more rows and columns than
  // memory holds lines for, raises EOutOfMemory naming the cell count and leaves the
  // grid at its size.
  static std::int64_t MaxCellCount();
  // The record of (Col, Row), or nullptr when the index lies outside the store or
  // the column outside 0..ColCount-1. A cell's record is made the first time it is
  // needed (here, or by an entry, a style, a lock, a control, a bitmap), with the
  // values it would have had if made with its row and column; the queries
  // (GetCellType, drawing, formulas) read an untouched cell without making one.
  TCell* Cell(Longint Col, Longint Row);
  const TCell* Cell(Longint Col, Longint Row) const;
  // The number of cells the store covers, each with a record made or to be made
  // (ColCount × RowCount from construction on; 0 in design mode).
  Longint CellCount() const;
  // The store as a list: the record at row-major index Index (CellIndex of its cell
  // while the store matches the grid), made when needed, or nullptr when Index lies
  // outside 0..CellCount()-1.
  TCell* CellList(std::int64_t Index);
  const TCell* CellList(std::int64_t Index) const;
  // The store's invariant check, for hosts and tests: empty while the store covers
  // ColCount × RowCount cells and its records, rows and line births agree; otherwise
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

  TFigura& Evaluator();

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


  // --- files (sheet_file*.cpp) ---
  // Saves the sheet as Format (by default the one Path's extension names). The file is
  // written aside and put in place whole: a failed save leaves the old file as it was.
  // Raises EFileError naming the file and what went wrong.
  TFileReport SaveToFile(const QString& Path, TFileFormat Format = TFileFormat::FromExtension,
                         const TFileOptions& Options = {});
  // Replaces the sheet with the file's. The whole file is read first: a file that
  // cannot be read (EFileError, naming the file and what is wrong) leaves the grid as
  // it was. A Calcora sheet brings back everything it holds as saved; CSV and TSV put
  // each field into its cell through SetCellText, from the first scrollable cell on.
  TFileReport LoadFromFile(const QString& Path, TFileFormat Format = TFileFormat::FromExtension);
  // The same on an open device; Name stands for it in messages. FromExtension is
  // taken from Name.
  TFileReport SaveToFile(QIODevice& Device, TFileFormat Format, const TFileOptions& Options = {},
                         const QString& Name = QStringLiteral("the stream"));
  TFileReport LoadFromFile(QIODevice& Device, TFileFormat Format,
                           const QString& Name = QStringLiteral("the stream"));

  // --- clipboard, clearing, selecting all, the cell menu, failed entries ---
  // Switches for what a user reaches from the keyboard and mouse; all on by default,
  // and nothing of it acts in design mode. UseClipboard: the copy, cut and paste keys
  // (QKeySequence::Copy, Cut, Paste). UseEditKeys: Delete and Backspace clear the
  // selected cells, Ctrl+A selects all. UseCellMenu: the context menu on a right click
  // and the menu key (a host may also replace it through contextMenuPolicy).
  // MarkFailedEntries: a failed entry's cell shows a mark and its message as tooltip.
  bool UseClipboard() const;
  void SetUseClipboard(bool v);
  bool UseEditKeys() const;
  void SetUseEditKeys(bool v);
  bool UseCellMenu() const;
  void SetUseCellMenu(bool v);
  bool MarkFailedEntries() const;
  void SetMarkFailedEntries(bool v);

  // --- undo and redo (undo.cpp) ---
  // Every change made through the grid (typing, pasting, clearing, the cell controls,
  // dragging a header, and the operations above: entries, styles, locks, types, sizes,
  // controls, bitmaps, rows and columns, MakeNewSheet) is one step of the grid's own
  // undo stack, taken as the outermost operation ends: what handlers and the
  // recalculation change meanwhile belongs to it. A typed entry is one step from its
  // first keystroke until it is computed. Undo puts back the state before the step
  // (records, texts, sizes, controls with their names and states, bitmaps), redo the
  // state after; with CalcOnChange the sheet is then recalculated as after an entry.
  // Not steps: settings, the current cell and selection, writes through a TCell* or a
  // control the program holds, and loading a file or a direct change of ColCount or
  // RowCount, which clear the history (it cannot be replayed across them). Nothing is
  // recorded in design mode.
  // The stack stays the grid's; a host puts its createUndoAction / createRedoAction
  // into its Edit menu, and may push its own commands and macros onto it.
  QUndoStack* UndoStack() const;
  // The host's calls between these make one step (nested pairs count; Text names it).
  void BeginUndoGroup(const QString& Text = {});
  void EndUndoGroup();
  // At most this many steps are kept (100 by default); 0 records nothing. A smaller
  // limit drops the oldest steps.
  int UndoLimit() const;
  void SetUndoLimit(int Steps);
  // The memory the steps may keep, in bytes (256 MiB by default): past it the oldest
  // steps done are dropped; the newest step is always kept.
  std::int64_t UndoMemoryLimit() const;
  void SetUndoMemoryLimit(std::int64_t Bytes);

 public Q_SLOTS:
  // The selected range (or the current cell) onto the clipboard as tab-separated shown
  // values (text/plain), an HTML table (text/html) and the grid's own type carrying
  // each cell's entry, type, format and style. While the editor is open these act on
  // the editor's text instead.
  void copy();
  // copy, then clearSelectedCells.
  void cut();
  // From the current cell on: the grid's own type when the clipboard holds it, else an
  // HTML table, else tab-separated text. Each cell's entry goes in as if typed
  // (computed, type-checked); locked cells are left as they are; what falls outside
  // the sheet is left out and reported by one message through the application's error
  // handling, as are errors that entries raise (the other cells still go in).
  void paste();
  // An empty entry typed into each selected cell; locked cells are kept.
  void clearSelectedCells();
  // Every scrollable cell selected (with goRangeSelect; otherwise nothing).
  void selectAll();
  // The stack's undo and redo; a typed entry not yet computed is taken as its step first.
  void undo();
  void redo();

 public:
  // Saved canvas objects (absent until the window is created).
  const TBrush* SavedBrush() const;
  const TPen* SavedPen() const;
  const TFont* SavedFont() const;
  // True until the first window creation outside design mode: until then the records
  // made take the settings in force when each is made; from then on every cell's
  // record takes those of that moment (or of its line's insert).
  bool CellsPending() const;

 Q_SIGNALS:
  // Qt's face of the events: each signal comes once the operation that caused it (a
  // key, a click, a call of the program's) has ended, after the events it fires ran,
  // with the grid whole, so a slot may call any operation of the grid. What a slot
  // changes is signalled in turn. Coordinates count the fixed rows and columns, as
  // Col() and Row() do, and are those of the grid when the signal comes.
  // A cell's shown text, Formula or CellValue changed, by any path (typing, each
  // keystroke stored by the editor included; a computation; SetCellText, SetCells; a
  // control's value). Nothing changed, nothing signalled.
  void cellChanged(int col, int row);
  void currentCellChanged(int col, int row, int previousCol, int previousRow);
  void selectionChanged();  // the selected range (Selection()) changed
  // Rows (columns) were inserted or added (first, count), or removed; a row (column)
  // moved, by a drag or by MoveRow (MoveColumn); MakeNewSheet emptied every cell.
  void rowsInserted(int first, int count);
  void rowsRemoved(int first, int count);
  void columnsInserted(int first, int count);
  void columnsRemoved(int first, int count);
  void rowMoved(int from, int to);
  void columnMoved(int from, int to);
  void sheetCleared();
  // A cell's control was used (after OnButtonClick, OnCheckClick, OnComboChange and
  // OnSpinChange).
  void buttonClicked(int col, int row, const QString& name, const QString& caption);
  void checkBoxClicked(int col, int row, const QString& name, bool checked);
  void comboBoxChanged(int col, int row, const QString& name, const QString& text);
  void spinEditChanged(int col, int row, const QString& name, int value);
  // An entry failed (after OnCellEntryError) or did not fit the cell's type (after
  // OnCellTypeViol); `entry` is the text as entered.
  void entryError(int col, int row, const QString& entry);
  void typeViolation(int col, int row, const QString& entry);

 protected:
  void TextsChanged(Longint c, Longint r) override;
  void TextChanging(Longint c, Longint r) override;
  void SelectionMoved(Longint PrevCol, Longint PrevRow) override;  // grid_accessible.cpp
  // The signals held back meanwhile are sent.
  void HoldReleased(bool Later) override;
  // Notes which of the grid's signals have ever had a receiver: nothing is queued for
  // one that never had. A subclass that overrides it calls this one.
  void connectNotify(const QMetaMethod& signal) override;
  void CreateWnd() override;
  void Loaded() override;
  void DrawCell(Longint ACol, Longint ARow, const TRect& ARect, TGridDrawState AState) override;
  bool SelectCell(Longint ACol, Longint ARow) override;
  void SetEditText(Longint ACol, Longint ARow, const std::string& Value) override;
  // A locked cell takes no typing, even while it is the current cell.
  bool CanEditCell(Longint ACol, Longint ARow) override;
  void RowMoved(Longint FromIndex, Longint ToIndex) override;
  void ColumnMoved(Longint FromIndex, Longint ToIndex) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void TopLeftChanged() override;
  void Resized() override;
  // With controls on show, a scroll step moves their pixels with the cells and the
  // following pass moves the controls onto them unpainted.
  bool MayMoveDrawnCells(int dx, int dy, const QRect& cells) override;
  // Notes a cell control being shown (by the grid or by the program).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SizeChanging(Longint NewColCount, Longint NewRowCount) override;
  // The clipboard and editing keys, the cell menu and the failed-entry tooltips.
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // Qt property adapters (a .ui file stores these).
  int DecimalsProperty() const;
  void SetDecimalsProperty(int v);
  QString VersionProperty() const { return QStringLiteral("3.1"); }
  void SetVersionProperty(const QString&);

  // The store, the recalculation state, the control index, the saved canvas objects
  // and the helpers (grid_p.h).
  friend class TCalcoraPrivate;
  friend class TUndoRecorder;
  std::unique_ptr<TCalcoraPrivate> d;
};

}  // namespace calcora
