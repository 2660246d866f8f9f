// The state of TStringGrid and the helpers its source files share (string_grid.cpp:
// texts, sizes, moves, base steps; string_grid_view.cpp: geometry, scrolling,
// painting; string_grid_repaint.cpp: repaints, and the rows an insert or delete moves
// on screen; string_grid_input.cpp: current cell, selection, keyboard, mouse;
// inplace_edit.cpp: the editor). Not part of the API.
#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QPoint>
#include <QRect>
#include <QScopedValueRollback>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calcora/ui/axis.h"
#include "calcora/ui/axis_geometry.h"
#include "calcora/ui/graphics.h"
#include "calcora/ui/guard.h"
#include "calcora/ui/string_grid.h"

class QKeyEvent;
class QPainter;
class QPalette;


namespace calcora {

struct TGridCoord {
  Longint X = 0, Y = 0;
  friend bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// What a mouse press started.
enum class TGridState { Normal, Selecting, RowMoving, ColMoving, RowSizing, ColSizing };

class TStringGridPrivate {
 public:
  explicit TStringGridPrivate(TStringGrid* grid);
  static TStringGridPrivate& Of(TStringGrid& grid) { return *grid.d; }

  TStringGrid* q;

  // --- texts: one vector per row; a row shorter than ColCount holds empty texts past its end
  std::vector<std::vector<std::string>> texts;
  TAxisGeometry cols{64, 5};
  TAxisGeometry rows{24, 5};
  int fixedCols = 1;
  int fixedRows = 1;
  TColor fixedColor = clBtnFace;
  int gridLineWidth = 1;
  TGridOptions options = DefaultGridOptions;
  bool defaultDrawing = true;
  TFont font;
  TCanvas canvas;
  bool handleAllocated = false;
  bool settingFont = false;  // SetFont is passing the font on to Qt

  // --- current cell, range anchor, scroll position
  TGridCoord current{1, 1};
  TGridCoord anchor{1, 1};
  Longint topRow = 1;
  Longint leftCol = 1;
  int syncingScrollBars = 0;  // depth of scroll bar updates made by the grid itself

  // --- in-place editor
  TInplaceEdit* editor = nullptr;  // child of the viewport, made on first use
  bool editing = false;
  TGridCoord editCell;
  std::string editOriginal;  // what Esc restores
  bool storingEdit = false;  // inside SetEditText called for the editor
  bool closingEditor = false;  // focus is being handed back to the grid
  const QKeyEvent* declinedKey = nullptr;  // the key the editor just left unused

  // --- mouse
  TGridState state = TGridState::Normal;
  TGridCoord pressCell;
  QPoint pressPoint;  // where the press was: the press may scroll its cell into view
  bool pressOnCurrent = false;  // a click on the current cell opens the editor on release
  bool dragged = false;
  bool extendOnDrag = false;  // the press made its cell current, so a drag selects
  Longint dragIndex = 0;   // the row/column being moved or sized
  Longint dropIndex = 0;   // where a moved row/column would go
  int sizingStart = 0;     // viewport position of the sized entry's start
  int sizingPos = 0;       // current mouse position along the sized axis
  QPoint lastMouse;
  QTimer autoScroll;
  int wheelRemainder[2] = {0, 0};
  QMetaObject::Connection focusWatch;
  // Whether `w` is, or lies inside, a widget the view hosts (a cell control: a child
  // of the viewport other than the editor). Such a widget is not the grid's own for
  // the focus and keys: leaving the grid for it is an exit, its keys are not the grid's.
  bool InHostedWidget(const QWidget* w) const;

  // Paint scratch: the entries in view of each axis. Kept between paints so a paint
  // allocates nothing once the view has been painted at its size.
  struct TSpan {
    Longint index;
    int start;
    int size;
  };
  std::vector<TSpan> colSpans, rowSpans;

  // --- repaints held while a row insert or delete moves what is drawn (MoveRowsDrawn)
  struct TDrawnHold {
    bool all = false;          // something asked for more than the moved rows show
    std::vector<QRect> cells;  // cells repainted meanwhile, repainted again after the move
  };
  TDrawnHold* drawnHold = nullptr;
  int eventHolds = 0;           // TEventHolds alive
  int painting = 0;             // paint events being handled (HoldReleased comes later)
  bool topLeftWaiting = false;  // the view scrolled while one was
  // What a row insert or delete may move: the rows from `first` on, drawn from viewport
  // y `top` in rows of equal pitch, by one row down (by 1) or up (-1); and what must not
  // change for the move to show the result.
  struct TRowsMove {
    Longint first;
    int by, top, pitch;
    Longint topRow, leftCol;
    TGridCoord current, anchor;
    std::int64_t colsTotal;
  };

  // Qt's handling of `event` (handle()) inside a TEventHold, errors stopped here; a
  // paint's hold sends what it held from the event loop.
  template <typename Handle>
  bool HandleHeld(const QEvent& event, Handle handle);

  // ===== axis helpers (string_grid_view.cpp)
  TAxisGeometry& Geo(TAxisKind a) { return a == TAxisKind::Cols ? cols : rows; }
  const TAxisGeometry& Geo(TAxisKind a) const { return a == TAxisKind::Cols ? cols : rows; }
  int Fixed(TAxisKind a) const { return a == TAxisKind::Cols ? fixedCols : fixedRows; }
  // SetColCount and SetRowCount: at least one line; texts past the new count go.
  void SetCount(TAxisKind a, Longint n);
  // SetFixedCols and SetFixedRows: n clamped to the lines but one, at most 32767.
  void SetFixed(TAxisKind a, int n);
  // Both: the texts, the current cell and the layout follow the new counts.
  void ShapeChanged();
  Longint First(TAxisKind a) const { return a == TAxisKind::Cols ? leftCol : topRow; }
  int ViewExtent(TAxisKind a) const;
  // Right to left, the view is the left-to-right one mirrored: the grid works in
  // left-to-right (logical) coordinates and mirrors x where it meets the screen
  // (painting, scrolling, the mouse, CellRect, MouseToCell). Visual maps a logical
  // rectangle to the screen and back (a mirror is its own inverse); Logical a point.
  bool RightToLeft() const { return q->isRightToLeft(); }
  QRect Visual(const QRect& r) const;
  QPoint Logical(QPoint p) const;
  std::int64_t FixedExtent(TAxisKind a) const { return Geo(a).Offset(Fixed(a)); }
  // Viewport position of entry i's start, or false when it is not in view.
  bool StartInView(TAxisKind a, Longint i, int& start) const;
  // The entry at viewport position p, or -1.
  Longint HitIndex(TAxisKind a, int p) const;
  // The cell under a logical point (MouseToCell takes a point on the screen).
  bool HitCell(QPoint p, Longint& c, Longint& r) const;
  // The smallest index whose start is at or after pos.
  Longint FirstAtOrAfter(TAxisKind a, std::int64_t pos) const;
  // The last first-entry that still leaves the view filled.
  Longint MaxFirst(TAxisKind a) const;
  // Entries from the first one shown completely, counted by index.
  Longint VisibleCount(TAxisKind a) const;
  // A shown scrollable entry for a wanted first entry, searching forward (or backward).
  Longint NormalizeFirst(TAxisKind a, Longint i, bool forward) const;
  // The first entry that makes entry i show completely (i itself when it cannot).
  Longint FirstToShow(TAxisKind a, Longint i) const;
  // Steps n shown scrollable entries from i (n may be negative); stays at the ends.
  Longint StepShown(TAxisKind a, Longint i, Longint n) const;

  // ===== scrolling (string_grid_view.cpp)
  // Sets the first scrollable column and row shown; fires TopLeftChanged on a change.
  // With movePixels the view moves what is drawn and repaints what comes into view
  // (unless the grid refuses it: MayMoveDrawnCells); without (the geometry changed too),
  // it repaints everything.
  void SetTopLeft(Longint left, Longint top, bool movePixels = true);
  // A step's pixel offsets and the viewport's scrollable part, or nothing when the view
  // must repaint whole (drag feedback on show, hidden, a step as large as the view).
  struct TPixelStep {
    int dx, dy;
    int fixedW, fixedH;
    QRect cells;
  };
  std::optional<TPixelStep> PixelStep(Longint fromLeft, Longint fromTop, Longint toLeft,
                                      Longint toTop) const;
  // Moves the drawn scrollable region (and the header bands along it) by a step.
  void ScrollPixels(const TPixelStep& step);
  void ScrollInView(TGridCoord cell);
  void SyncScrollBars();
  void LayoutChanged();  // sizes, counts or lines changed: ranges, clamp, editor, repaint
  // Entry i of axis a changed its size: ranges, clamp, editor, and a repaint of the
  // view from that entry on (all of it when the first entry shown had to change).
  void SizeChanged(TAxisKind a, Longint i);
  void ScrollTowards(QPoint p);  // one step towards a point outside the view (drags)

  // ===== painting (string_grid_view.cpp)
  void Paint(QPainter& painter, const QRect& clip);
  void CollectSpans(TAxisKind a, int lo, int hi, std::vector<TSpan>& out) const;
  void PaintGridLines(QPainter& painter, const QPalette& palette);
  TGridDrawState DrawStateOf(Longint c, Longint r) const;

  // ===== repaints (string_grid_repaint.cpp)
  // The whole view. A structural one (texts shifted, counts changed) is left to a held
  // row insert or delete, which shows it by moving what is drawn; any other one held
  // voids the move.
  void RepaintView(bool structural = false);
  void RepaintArea(const QRect& area);
  void UpdateCell(TGridCoord cell);  // schedule a repaint of one cell
  // The move a change at `row` that moves the later rows `by` one place may show itself
  // by, or nothing when the view must repaint.
  std::optional<TRowsMove> RowsMoveFor(Longint row, int by) const;
  // Whether the rows from `first`, drawn from y `top`, all have `pitch` up to y `end`.
  bool EqualPitches(Longint first, int top, int pitch, int end) const;
  // After the change: the drawn rows moved, or the view repainted when the change did
  // more than the move shows.
  void ShowRowsMoved(const TRowsMove& move, const TDrawnHold& hold);

  // ===== texts (string_grid.cpp)
  // Room for `wanted` texts in `row`, never more than the column count holds; an empty
  // row takes at once as many as `like` (the row above, say) holds.
  void ReserveRow(std::vector<std::string>& row, std::size_t wanted, std::size_t like = 0) const;
  void ClampToCounts();  // current cell, anchor and editor after counts or fixed counts change
  void UpdateLineWidths();

  // ===== current cell and selection (string_grid_input.cpp)
  bool IsScrollable(TGridCoord cell) const;
  bool MoveTo(TGridCoord cell);  // through SelectCell
  void MoveAnchor(TGridCoord cell);
  void MoveBy(Longint dc, Longint dr, bool extend);
  bool HandleKey(QKeyEvent* event);
  bool RunKey(QKeyEvent* event, char32_t key);  // HandleKey after OnKeyPress
  void ReportKeyMove(TGridCoord from);  // OnClick when a key moved the current cell
  bool EditorForwards(const QKeyEvent& event) const;
  bool FireKeyPress(QKeyEvent* event, char32_t& key);
  bool TabMove(bool forward);

  // ===== mouse (string_grid_input.cpp)
  // The row or column border under p that sizing may drag (in the fixed band).
  bool SizingBorderAt(QPoint p, TAxisKind& a, Longint& index, int& start) const;
  void Press(QPoint p, bool extend);
  void DragTo(QPoint p);
  void FinishDrag();
  // The scrollable entry under p, clamped to the entries in view (for drags).
  Longint ClampedHit(TAxisKind a, int p) const;
  void PaintDragFeedback(QPainter& painter, const QPalette& palette);

  // ===== moves (string_grid.cpp)
  void Move(TAxisKind a, Longint from, Longint to);
  bool ShiftTexts(TAxisKind a, Longint from, Longint to);  // false: indexes outside

  // ===== editor (inplace_edit.cpp)
  void OpenEditor(const std::string* replacement);
  void CloseEditor();
  void PlaceEditor();
  void EditorTextEdited(const QString& text);
  void RestoreAndClose();
  void SyncEditorFrom(Longint c, Longint r);
};

template <typename Handle>
bool TStringGridPrivate::HandleHeld(const QEvent& event, Handle handle) {
  bool handled = false;
  Guard([&] {
    const QScopedValueRollback paints(painting, painting + (event.type() == QEvent::Paint));
    const TStringGrid::TEventHold hold(*q);
    handled = handle();
  });
  return handled;
}

}  // namespace calcora
