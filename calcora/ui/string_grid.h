// TStringGrid: the base string grid of the windowing layer, a custom-drawn
// QAbstractScrollArea holding a matrix of texts with fixed header rows and columns,
// per-row heights and per-column widths, a current cell, range selection, an
// in-place editor, scrolling and row/column moving by dragging header cells.
//
// Coordinates: columns and rows are 0-based and count the fixed ones. "Grid
// coordinates" are pixels of the viewport with the fixed cells at the top-left and
// the scrollable cells shifted by the scroll position, as CellRect gives them; right
// to left (Qt::RightToLeft) the view is that picture mirrored, the fixed cells at the
// top-right, and CellRect and MouseToCell give and take the mirrored pixels.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "calcora/runtime/real.h"
#include "calcora/ui/component.h"
#include "calcora/ui/export.h"
#include "calcora/ui/graphics.h"

namespace calcora {

// The grid options, known to Qt's meta-object system as a set of flags so that a form
// designer offers them as check boxes and a .ui file stores them by name
// (calcora::grid_enums::goEditing|...).
namespace grid_enums {
Q_NAMESPACE_EXPORT(CALCORA_UI_EXPORT)
enum TGridOption : std::uint32_t {
  goFixedVertLine = 1u << 0,
  goFixedHorzLine = 1u << 1,
  goVertLine = 1u << 2,
  goHorzLine = 1u << 3,
  goRangeSelect = 1u << 4,
  goDrawFocusSelected = 1u << 5,
  goRowSizing = 1u << 6,
  goColSizing = 1u << 7,
  goRowMoving = 1u << 8,
  goColMoving = 1u << 9,
  goEditing = 1u << 10,
  goTabs = 1u << 11,
  goAlwaysShowEditor = 1u << 12,
  goThumbTracking = 1u << 13,
};
Q_DECLARE_FLAGS(TGridOptionSet, TGridOption)
Q_FLAG_NS(TGridOptionSet)
}  // namespace grid_enums
using grid_enums::TGridOption;
using enum grid_enums::TGridOption;
using TGridOptions = std::uint32_t;  // set of TGridOption bits
inline constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum TGridDrawStateFlag : std::uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = std::uint8_t;

// A range of cells, inclusive on all sides.
struct TGridRect {
  Longint Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

class TStringGridPrivate;
class TInplaceEdit;

class CALCORA_UI_EXPORT TStringGrid : public QAbstractScrollArea, public TComponent {
  Q_OBJECT
  // The settings a stored form (.ui file) may hold.
  Q_PROPERTY(int ColCount READ ColCount WRITE SetColCount)
  Q_PROPERTY(int RowCount READ RowCount WRITE SetRowCount)
  Q_PROPERTY(int FixedCols READ FixedCols WRITE SetFixedCols)
  Q_PROPERTY(int FixedRows READ FixedRows WRITE SetFixedRows)
  // Resettable: a form keeps the symbolic button face by not storing it (see ResetFixedColor).
  Q_PROPERTY(QColor FixedColor READ FixedQColor WRITE SetFixedQColor RESET ResetFixedColor)
  Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
  Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
  Q_PROPERTY(int GridLineWidth READ GridLineWidth WRITE SetGridLineWidth)
  Q_PROPERTY(calcora::grid_enums::TGridOptionSet Options READ OptionSet WRITE SetOptionSet)
  Q_PROPERTY(bool DefaultDrawing READ DefaultDrawing WRITE SetDefaultDrawing)

 public:
  using TNotifyEvent = std::function<void()>;
  using TKeyPressEvent = std::function<void(char32_t& Key)>;  // Key 0 swallows the key
  using TMovedEvent = std::function<void(Longint FromIndex, Longint ToIndex)>;
  using TSelectCellEvent = std::function<void(Longint ACol, Longint ARow, bool& CanSelect)>;
  using TDrawCellEvent =
      std::function<void(Longint ACol, Longint ARow, const TRect& Rect, TGridDrawState State)>;

  explicit TStringGrid(QWidget* parent = nullptr, TComponent* owner = nullptr);
  ~TStringGrid() override;

  // --- texts ---
  // The text of (c, r); empty for a cell outside the grid.
  const std::string& Cells(Longint c, Longint r) const;
  // Sets the text of (c, r), cut at 255 characters, and repaints the cell. Outside: nothing.
  void SetCells(Longint c, Longint r, const std::string& text);

  // The grid's font (cells, editor); also followed when Qt's font property changes.
  const TFont& Font() const;
  void SetFont(const TFont& font);

  // --- counts and sizes ---
  Longint ColCount() const;
  // Growing adds empty texts, shrinking drops the last columns; at least 1, and the
  // fixed columns shrink to leave one scrollable column. The current cell stays inside.
  void SetColCount(Longint n);
  Longint RowCount() const;
  void SetRowCount(Longint n);
  int FixedCols() const;
  void SetFixedCols(int n);  // default 1; clamped to 0..ColCount-1
  int FixedRows() const;
  void SetFixedRows(int n);  // default 1; clamped to 0..RowCount-1
  TColor FixedColor() const;
  void SetFixedColor(TColor color);  // default clBtnFace
  // Back to the symbolic clBtnFace, which follows the grid's palette.
  void ResetFixedColor() { SetFixedColor(clBtnFace); }
  int DefaultColWidth() const;
  void SetDefaultColWidth(int w);  // 64; resets every column width
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int h);  // 24; resets every row height
  int ColWidths(Longint c) const;
  void SetColWidths(Longint c, int w);  // 0 hides; a change fires ColWidthsChanged
  int RowHeights(Longint r) const;
  void SetRowHeights(Longint r, int h);  // fires RowHeightsChanged
  int GridLineWidth() const;
  // Default 1. The gap after each column (row) exists while its vertical (horizontal)
  // line options are set; a change of it moves cells, so it fires ColWidthsChanged
  // (RowHeightsChanged) as a size change would.
  void SetGridLineWidth(int w);
  TGridOptions Options() const;
  void SetOptions(TGridOptions options);
  bool DefaultDrawing() const;
  void SetDefaultDrawing(bool on);  // default true

  // --- current cell, selection, scrolling ---
  // The current cell is always a scrollable cell. Moving it asks SelectCell first
  // (refused: nothing changes), closes the editor, and scrolls the cell into view.
  Longint Col() const;
  void SetCol(Longint c);  // asks SelectCell first; refused: nothing changes
  Longint Row() const;
  void SetRow(Longint r);
  // Moves the current cell to (c, r) through SelectCell; returns whether it moved.
  // Moving to the current cell itself asks nothing and answers true.
  bool MoveCurrent(Longint c, Longint r);
  // The selected range; the current cell is one of its corners.
  TGridRect Selection() const;
  // Makes (Left, Top) current through SelectCell, then selects up to (Right, Bottom)
  // (with goRangeSelect). Clamped to the scrollable cells.
  void SetSelection(const TGridRect& range);
  Longint TopRow() const;
  void SetTopRow(Longint r);  // clamped to what can be scrolled to; fires TopLeftChanged
  Longint LeftCol() const;
  void SetLeftCol(Longint c);
  Longint VisibleColCount() const;  // scrollable columns shown completely
  Longint VisibleRowCount() const;

  // --- geometry ---
  // The cell's rectangle in grid coordinates; an empty rectangle when it is not shown.
  TRect CellRect(Longint c, Longint r) const;
  // The cell under a viewport position (a grid line counts with the cell before it);
  // hidden rows and columns are never found. Returns false when there is none.
  bool MouseToCell(int x, int y, Longint& c, Longint& r) const;

  // --- editor ---
  bool EditorMode() const;
  void SetEditorMode(bool on);  // opens/closes the in-place editor on the current cell
  QWidget* InplaceEditor() const;

  // --- moving ---
  // Moves row `from` to position `to`, shifting the rows between: the heights move
  // (RowHeightsChanged), the current cell follows, then RowMoved moves the texts.
  // Indexes outside the grid, or equal ones, do nothing.
  void MoveRow(Longint from, Longint to);
  void MoveColumn(Longint from, Longint to);

  void Invalidate();  // repaint of the whole grid (merged by Qt)
  TCanvas& Canvas();

  // Whether the native window has been created (CreateWnd ran).
  bool HandleAllocated() const;
  // Creates the window now if it does not exist yet (as a first show would).
  void HandleNeeded();
  // Destroys and recreates the window: CreateWnd runs again (nothing while there is no
  // window yet; the first show creates it).
  void RecreateWnd();

  // --- events ---
  TNotifyEvent OnClick;
  TSelectCellEvent OnSelectCell;
  TDrawCellEvent OnDrawCell;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnExit;
  TNotifyEvent OnTopLeftChanged;
  TMovedEvent OnRowMoved;
  TMovedEvent OnColumnMoved;

 protected:
  // Overridable steps. The base steps do what a plain string grid does.
  virtual void CreateWnd();   // the window now exists (first show, or HandleNeeded)
  virtual void Loaded();      // end of loading from a stored form; base: nothing
  // Draws one cell; the base step fills and writes the text when DefaultDrawing is on,
  // then fires OnDrawCell. Rect is in grid coordinates.
  virtual void DrawCell(Longint ACol, Longint ARow, const TRect& ARect, TGridDrawState AState);
  // The base step's drawing without the event: fill and text when DefaultDrawing is on.
  // For a descendant that draws the cell its own way and fires OnDrawCell after it.
  void DefaultDrawCell(Longint ACol, Longint ARow, const TRect& ARect);
  // Asked before the current cell moves to (ACol, ARow); base: OnSelectCell's answer.
  virtual bool SelectCell(Longint ACol, Longint ARow);
  // Fires OnKeyPress with the event's character, as every key the grid handles does;
  // false when the handler swallowed it (set Key to 0). A key without a character passes.
  bool KeyPressPasses(QKeyEvent* event);
  // Whether the keyboard is with a widget the view hosts (a cell control), not with the
  // grid or its editor: a key such a widget leaves unused passes the grid by.
  bool KeyboardInHostedWidget() const;
  // The in-place editor stores text; base: SetCells(ACol, ARow, Value).
  virtual void SetEditText(Longint ACol, Longint ARow, const std::string& Value);
  // The text the editor opens with; base: Cells(ACol, ARow).
  virtual std::string GetEditText(Longint ACol, Longint ARow);
  // Whether the editor may open on (ACol, ARow) (typing, F2, Enter, a click, the
  // always-shown editor); base: true. An editor already open stays open.
  virtual bool CanEditCell(Longint ACol, Longint ARow);
  // After a row/column move has shifted the sizes; base: closes the editor, shifts the
  // texts, repaints, fires OnRowMoved/OnColumnMoved. Indexes outside do nothing.
  virtual void RowMoved(Longint FromIndex, Longint ToIndex);
  virtual void ColumnMoved(Longint FromIndex, Longint ToIndex);
  // The place entry i takes when a move carries entry From to To, the ones between
  // shifting by one place: what a descendant keeping data per row or column follows.
  static Longint MovedIndex(Longint i, Longint From, Longint To);
  // Moves the texts of row (column) From to position To, shifting those between by one
  // place, as a move's base step does, but leaving sizes and the current cell alone and
  // firing nothing. Closes the editor; repaints. Indexes outside do nothing.
  void ShiftRowTexts(Longint From, Longint To);
  void ShiftColTexts(Longint From, Longint To);
  // Empties every text at once (a new sheet): TextsChanged(-1, -1) once when any text
  // was set, and TextChanging for none (a descendant keeping the texts' history reads
  // them before). Repaints; an open editor on a cell that showed a text follows it.
  void ClearTexts();
  // While one lives, OnTopLeftChanged waits: as the outermost one ends it fires once if
  // the view scrolled meanwhile, so that a handler never runs amid a change of counts,
  // a move or a descendant's own change, and finds the grid whole; then HoldReleased
  // runs. When an error ends the change, that error goes on alone and the event is
  // dropped. Every input event of the grid, its viewport and its editor, and every
  // public operation that changes texts, counts or the current cell, runs inside one.
  class TEventHold {
   public:
    explicit TEventHold(TStringGrid& grid);
    ~TEventHold() noexcept(false);
    TEventHold(const TEventHold&) = delete;
    TEventHold& operator=(const TEventHold&) = delete;

   private:
    TStringGrid& FGrid;
    int FErrors;  // errors under way when it began
  };
  // Runs change(), which deletes row Row (By -1: the later rows one place up) or inserts
  // a row there (By 1: the rows from Row one place down), the heights staying with the
  // positions; then shows the result by moving the drawn rows instead of repainting the
  // view: only the row that comes into view, the current cell and the selection, and
  // the cells repainted meanwhile are painted. That needs RowsKeepLook from the caller
  // (each moved row is drawn at its new place as at its old one, and the change alters
  // nothing else on screen) and a view that allows it: shown, no OnDrawCell handler, no
  // drag or open editor, rows of equal height from Row to the end of the view, and the
  // first row shown, the current cell and the selection unchanged by the change.
  // Otherwise the view repaints whole.
  void MoveRowsDrawn(Longint Row, int By, bool RowsKeepLook, const std::function<void()>& change);
  // Asked before ColCount or RowCount changes, with the counts the grid would then
  // have; raising an error refuses the change, and every count stays. Base: nothing.
  virtual void SizeChanging(Longint NewColCount, Longint NewRowCount);
  // After sizes changed; the grid has already updated its scroll range, the editor and
  // the repaint when these run, so cell rectangles are current. Base: nothing.
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  // After scrolling; base: fires OnTopLeftChanged (or leaves it to a TEventHold).
  virtual void TopLeftChanged();
  // The outermost TEventHold ended: the grid is whole, so a descendant sends what it
  // held back here. Later: not now, from the event loop, since an error is under way
  // through the hold or it ended inside a paint (where nothing may change the grid).
  // Base: nothing.
  virtual void HoldReleased(bool Later);
  // The resize step, after the grid has fitted its scroll ranges and editor to the new
  // viewport size. Base: nothing.
  virtual void Resized();
  // A text changed: (c, r) for one cell whose text became different; (-1, -1) when
  // texts may have changed or moved anywhere (counts, fixed counts, row and column
  // moves). Base: nothing.
  virtual void TextsChanged(Longint c, Longint r);
  // SetCells is about to change the text of (c, r) (it differs from the new one): a
  // descendant that keeps the texts' history reads the old one here. Base: nothing.
  virtual void TextChanging(Longint c, Longint r);
  // How many TEventHolds are alive (0: no operation or input event is under way).
  int EventHolds() const;
  // The current cell or the selected range changed (keys, mouse, code); (PrevCol,
  // PrevRow) is the current cell before, equal to Col(), Row() when only the range
  // changed. Base: nothing.
  virtual void SelectionMoved(Longint PrevCol, Longint PrevRow);
  // A scroll step of less than a view is about to move the drawn cells by (dx, dy)
  // pixels (asked before TopRow and LeftCol change); `cells` is the viewport's
  // scrollable part (the header bands beside it move along one axis). The pixels of
  // the viewport's children move with the cells, the children themselves do not: an
  // override that cannot move them along returns false, and the view repaints whole.
  // Base: true.
  virtual bool MayMoveDrawnCells(int dx, int dy, const QRect& cells);

  // Qt overrides.
  bool event(QEvent* event) override;  // each event handled inside a TEventHold
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusOutEvent(QFocusEvent* event) override;  // ends a mouse drag that lost its release
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;  // Tab and Shift+Tab move with goTabs
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  QSize sizeHint() const override;

 private:
  // Qt property adapters: colours as QColor (a colour picker in a form designer), the
  // options as a flag set.
  QColor FixedQColor() const { return ToQColor(FixedColor(), palette()); }
  void SetFixedQColor(const QColor& color) { SetFixedColor(FromQColor(color)); }
  grid_enums::TGridOptionSet OptionSet() const {
    return grid_enums::TGridOptionSet::fromInt(Options());
  }
  void SetOptionSet(grid_enums::TGridOptionSet options) { SetOptions(options.toInt()); }

  friend class TStringGridPrivate;
  friend class TInplaceEdit;
  std::unique_ptr<TStringGridPrivate> d;
};

}  // namespace calcora
