// TStringGrid, part 1 of 4: construction, texts, counts, sizes, settings, row and
// column moves, and the base steps of the overridable methods.
//
// Sections:
//   1. construction and window state (CreateWnd at first show or HandleNeeded)
//   2. texts and font
//   3. counts and fixed counts
//   4. sizes, lines, options
//   5. row and column moves: MoveRow/MoveColumn -> sizes shift -> *Changed ->
//      current cell follows -> RowMoved/ColumnMoved (base: texts shift, OnRowMoved)
//   6. base steps of the overridable methods
//
// Geometry, scrolling and painting are in string_grid_view.cpp; the current cell,
// keyboard and mouse in string_grid_input.cpp; the editor in inplace_edit.cpp.
#include "calcora/ui/string_grid.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <exception>

#include "calcora/runtime/text.h"
#include "calcora/ui/events.h"
#include "calcora/ui/guard.h"
#include "calcora/ui/inplace_edit.h"
#include "calcora/ui/string_grid_p.h"

namespace calcora {

// ===== 1. construction and window state

TStringGridPrivate::TStringGridPrivate(TStringGrid* grid) : q(grid), texts(5) {
  canvas.Font = font;
}

TStringGrid::TStringGrid(QWidget* parent, TComponent* owner)
    : QAbstractScrollArea(parent),
      TComponent(owner ? owner : TComponent::FormOf(parent)),
      d(std::make_unique<TStringGridPrivate>(this)) {
  // Made by uic with a parent only, the grid joins the form it sits on as the other
  // controls do, and its objectName is its Name.
  BindObjectName(this);
  // No frame: the viewport's origin is the grid's own, so CellRect is in the grid's
  // client coordinates as well as the viewport's (right to left, with the vertical
  // scroll bar on the left, only in the viewport's).
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  d->settingFont = true;
  setFont(d->font.ToQFont());
  d->settingFont = false;

  d->autoScroll.setInterval(60);
  connect(&d->autoScroll, &QTimer::timeout, this, [this] {
    Guard([this] {
      const TEventHold hold(*this);
      d->ScrollTowards(d->lastMouse);
      d->DragTo(d->lastMouse);
    });
  });
  // OnExit: focus went from the grid or its editor to another widget of the program
  // (not merely to another window or application). The widget Qt reports as losing the
  // focus may be gone by then (a handler run by the change deleted it): it is looked
  // for among the grid's own widgets, never read.
  d->focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget* old, QWidget* now) {
                            auto inside = [this](const QWidget* w) {
                              if (!w) return false;
                              if (w == this) return true;
                              const QList<QWidget*> own = findChildren<QWidget*>();
                              return std::find(own.begin(), own.end(), w) != own.end() &&
                                     !d->InHostedWidget(w);
                            };
                            if (inside(old) && now && !inside(now))
                              Guard([this] {
                                const TEventHold hold(*this);
                                Fire(OnExit);
                              });
                          });
}

TStringGrid::~TStringGrid() {
  // The editor and the focus watch must go while the private state still exists:
  // destroying a focused child reports a focus change.
  disconnect(d->focusWatch);
  d->autoScroll.stop();
  delete d->editor;
  d->editor = nullptr;
}

bool TStringGrid::HandleAllocated() const { return d->handleAllocated; }

void TStringGrid::HandleNeeded() {
  if (d->handleAllocated) return;
  d->handleAllocated = true;
  CreateWnd();
}

void TStringGrid::RecreateWnd() {
  // Without a window there is nothing to recreate; the first show creates it.
  if (d->handleAllocated) CreateWnd();
}

void TStringGrid::showEvent(QShowEvent* event) {
  Guard([&] {
    QAbstractScrollArea::showEvent(event);
    HandleNeeded();
    d->LayoutChanged();
  });
}

QSize TStringGrid::sizeHint() const {
  // Five columns and ten rows at most, and never more than a widget can be.
  const auto cap = [](std::int64_t total, std::int64_t limit, int bar) {
    return static_cast<int>(std::min<std::int64_t>(std::min(total, limit) + bar, QWIDGETSIZE_MAX));
  };
  return {cap(d->cols.Total(), std::int64_t{5} * DefaultColWidth(), verticalScrollBar()->sizeHint().width()),
          cap(d->rows.Total(), std::int64_t{10} * DefaultRowHeight(),
              horizontalScrollBar()->sizeHint().height())};
}

void TStringGrid::Invalidate() { d->RepaintView(); }

TCanvas& TStringGrid::Canvas() { return d->canvas; }

// ===== 2. texts and font

const std::string& TStringGrid::Cells(Longint c, Longint r) const {
  static const std::string empty;
  if (c < 0 || r < 0 || c >= ColCount() || r >= RowCount()) return empty;
  const auto& row = d->texts[static_cast<std::size_t>(r)];
  return static_cast<std::size_t>(c) < row.size() ? row[static_cast<std::size_t>(c)] : empty;
}

void TStringGrid::SetCells(Longint c, Longint r, const std::string& text) {
  if (c < 0 || r < 0 || c >= ColCount() || r >= RowCount()) return;
  const TEventHold hold(*this);
  auto& row = d->texts[static_cast<std::size_t>(r)];
  if (static_cast<std::size_t>(c) >= row.size()) {
    if (text.empty()) return;  // short rows already read as empty
    d->ReserveRow(row, static_cast<std::size_t>(c) + 1, r > 0 ? d->texts[static_cast<std::size_t>(r) - 1].size() : 0);
    row.resize(static_cast<std::size_t>(c) + 1);
  }
  std::string& slot = row[static_cast<std::size_t>(c)];
  const std::size_t length = CutLength(text);
  if (slot.size() == length && slot.compare(0, length, text, 0, length) == 0) return;
  TextChanging(c, r);
  slot.assign(text, 0, length);
  TextsChanged(c, r);
  d->UpdateCell({c, r});
  // Code that writes the cell being edited is shown in the editor too.
  if (d->editing && !d->storingEdit && d->editCell == TGridCoord{c, r}) d->SyncEditorFrom(c, r);
}

// A row doubles as texts are set along it, so a run of them moves each text a few times
// at most; the column count caps it, so a full row holds exactly one slot per column.
// A sheet filled row by row fills its rows alike: a new row takes the length of the
// one above at once (a narrow sheet's rows would otherwise grow in several steps each).
void TStringGridPrivate::ReserveRow(std::vector<std::string>& row, std::size_t wanted, std::size_t like) const {
  if (wanted <= row.capacity()) return;
  const auto limit = static_cast<std::size_t>(cols.Count());
  const std::size_t grown = row.capacity() == 0 ? like : 2 * row.capacity();
  row.reserve(std::max(wanted, std::min(limit, grown)));
}

const TFont& TStringGrid::Font() const { return d->font; }

void TStringGrid::SetFont(const TFont& font) {
  d->font = font;
  d->canvas.Font = font;
  d->settingFont = true;
  setFont(font.ToQFont());
  d->settingFont = false;
  if (d->editor) d->editor->setFont(QWidget::font());
  d->RepaintView();
}

void TStringGrid::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange && !d->settingFont) {
    // The font was set through Qt (a stored form, a style sheet): follow it.
    d->font = TFont::FromQFont(QWidget::font(), d->font.Color());
    d->canvas.Font = d->font;
    if (d->editor) d->editor->setFont(QWidget::font());
    d->RepaintView();
  }
}

// ===== 3. counts and fixed counts

Longint TStringGrid::ColCount() const { return d->cols.Count(); }
Longint TStringGrid::RowCount() const { return d->rows.Count(); }
int TStringGrid::FixedCols() const { return d->fixedCols; }
int TStringGrid::FixedRows() const { return d->fixedRows; }

void TStringGrid::SetColCount(Longint n) { d->SetCount(TAxisKind::Cols, n); }
void TStringGrid::SetRowCount(Longint n) { d->SetCount(TAxisKind::Rows, n); }
void TStringGrid::SetFixedCols(int n) { d->SetFixed(TAxisKind::Cols, n); }
void TStringGrid::SetFixedRows(int n) { d->SetFixed(TAxisKind::Rows, n); }

void TStringGridPrivate::SetCount(TAxisKind a, Longint n) {
  n = std::max<Longint>(n, 1);
  if (n == Geo(a).Count()) return;
  const TStringGrid::TEventHold hold(*q);  // a view clamped to the new count scrolls
  if (a == TAxisKind::Cols) {
    q->SizeChanging(n, rows.Count());
    // Fewer columns give back the room past them too.
    for (auto& row : texts)
      if (row.capacity() > static_cast<std::size_t>(n)) {
        if (row.size() > static_cast<std::size_t>(n)) row.resize(static_cast<std::size_t>(n));
        row.shrink_to_fit();
      }
  } else {
    q->SizeChanging(cols.Count(), n);
    texts.resize(static_cast<std::size_t>(n));
  }
  Geo(a).SetCount(n);
  ShapeChanged();
}

void TStringGridPrivate::SetFixed(TAxisKind a, int n) {
  int& fixed = a == TAxisKind::Cols ? fixedCols : fixedRows;
  n = std::clamp(n, 0, static_cast<int>(std::min<Longint>(Geo(a).Count() - 1, 32767)));
  if (n == fixed) return;
  const TStringGrid::TEventHold hold(*q);  // the current cell may be clamped
  fixed = n;
  ShapeChanged();
}

void TStringGridPrivate::ShapeChanged() {
  q->TextsChanged(-1, -1);
  ClampToCounts();
  LayoutChanged();
}

void TStringGridPrivate::ClampToCounts() {
  fixedCols = std::clamp<int>(fixedCols, 0, static_cast<int>(cols.Count() - 1));
  fixedRows = std::clamp<int>(fixedRows, 0, static_cast<int>(rows.Count() - 1));
  auto clampCell = [this](TGridCoord& cell) {
    cell.X = std::clamp<Longint>(cell.X, fixedCols, cols.Count() - 1);
    cell.Y = std::clamp<Longint>(cell.Y, fixedRows, rows.Count() - 1);
  };
  clampCell(current);
  clampCell(anchor);
  if (editing && !(editCell == current)) CloseEditor();
}

// ===== 4. sizes, lines, options

TColor TStringGrid::FixedColor() const { return d->fixedColor; }
void TStringGrid::SetFixedColor(TColor color) {
  if (color == d->fixedColor) return;
  d->fixedColor = color;
  d->RepaintView();
}

int TStringGrid::DefaultColWidth() const { return d->cols.DefaultSize(); }
int TStringGrid::DefaultRowHeight() const { return d->rows.DefaultSize(); }

void TStringGrid::SetDefaultColWidth(int w) {
  d->cols.SetDefaultSize(w);
  d->LayoutChanged();
  ColWidthsChanged();
}

void TStringGrid::SetDefaultRowHeight(int h) {
  d->rows.SetDefaultSize(h);
  d->LayoutChanged();
  RowHeightsChanged();
}

int TStringGrid::ColWidths(Longint c) const { return d->cols.Size(c); }
int TStringGrid::RowHeights(Longint r) const { return d->rows.Size(r); }

void TStringGrid::SetColWidths(Longint c, int w) {
  if (!d->cols.SetSize(c, w)) return;
  d->SizeChanged(TAxisKind::Cols, c);
  ColWidthsChanged();
}

void TStringGrid::SetRowHeights(Longint r, int h) {
  if (!d->rows.SetSize(r, h)) return;
  d->SizeChanged(TAxisKind::Rows, r);
  RowHeightsChanged();
}

int TStringGrid::GridLineWidth() const { return d->gridLineWidth; }

void TStringGrid::SetGridLineWidth(int w) {
  d->gridLineWidth = std::clamp(w, 0, TAxisGeometry::MaxSize);
  d->UpdateLineWidths();
}

TGridOptions TStringGrid::Options() const { return d->options; }

void TStringGrid::SetOptions(TGridOptions options) {
  if (options == d->options) return;
  d->options = options;
  if (!(options & goEditing)) d->CloseEditor();
  if (!(options & goRangeSelect)) d->anchor = d->current;
  d->UpdateLineWidths();
  d->RepaintView();
  if ((options & goEditing) && (options & goAlwaysShowEditor) && hasFocus()) d->OpenEditor(nullptr);
}

void TStringGridPrivate::UpdateLineWidths() {
  const int colLine = (options & (goFixedVertLine | goVertLine)) ? gridLineWidth : 0;
  const int rowLine = (options & (goFixedHorzLine | goHorzLine)) ? gridLineWidth : 0;
  const bool colsMoved = colLine != cols.LineWidth();
  const bool rowsMoved = rowLine != rows.LineWidth();
  cols.SetLineWidth(colLine);
  rows.SetLineWidth(rowLine);
  LayoutChanged();
  // The cells moved as if their sizes had changed; whoever follows sizes follows this.
  if (colsMoved) q->ColWidthsChanged();
  if (rowsMoved) q->RowHeightsChanged();
}

bool TStringGrid::DefaultDrawing() const { return d->defaultDrawing; }
void TStringGrid::SetDefaultDrawing(bool on) {
  if (on == d->defaultDrawing) return;
  d->defaultDrawing = on;
  d->RepaintView();
}

// ===== 5. row and column moves

Longint TStringGrid::MovedIndex(Longint i, Longint From, Longint To) {
  if (i == From) return To;
  if (From < To && i > From && i <= To) return i - 1;
  if (To < From && i >= To && i < From) return i + 1;
  return i;
}

void TStringGrid::MoveRow(Longint from, Longint to) { d->Move(TAxisKind::Rows, from, to); }
void TStringGrid::MoveColumn(Longint from, Longint to) { d->Move(TAxisKind::Cols, from, to); }

void TStringGridPrivate::Move(TAxisKind a, Longint from, Longint to) {
  TAxisGeometry& geo = Geo(a);
  if (from < 0 || to < 0 || from >= geo.Count() || to >= geo.Count() || from == to) return;
  // The sizes move first and may scroll the view; the texts follow in RowMoved.
  const TStringGrid::TEventHold hold(*q);
  CloseEditor();  // its text is stored already; the cell under it is about to move
  geo.Move(from, to);
  LayoutChanged();
  if (a == TAxisKind::Cols)
    q->ColWidthsChanged();
  else
    q->RowHeightsChanged();
  Longint& cur = a == TAxisKind::Cols ? current.X : current.Y;
  cur = TStringGrid::MovedIndex(cur, from, to);
  ClampToCounts();  // a programmatic move may carry the current cell into the fixed part
  anchor = current;
  if (a == TAxisKind::Cols)
    q->ColumnMoved(from, to);
  else
    q->RowMoved(from, to);
}

bool TStringGridPrivate::ShiftTexts(TAxisKind a, Longint from, Longint to) {
  const Longint count = Geo(a).Count();
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return false;
  CloseEditor();
  const auto lo = static_cast<std::size_t>(std::min(from, to));
  const auto hi = static_cast<std::size_t>(std::max(from, to));
  auto shift = [&](auto& seq) {
    auto first = seq.begin() + static_cast<std::ptrdiff_t>(lo);
    auto last = seq.begin() + static_cast<std::ptrdiff_t>(hi) + 1;
    if (from < to)
      std::rotate(first, first + 1, last);
    else
      std::rotate(first, last - 1, last);
  };
  if (a == TAxisKind::Rows) {
    shift(texts);
  } else {
    const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
    for (auto& row : texts) {
      if (row.size() <= lo) continue;  // nothing but empty texts in the range
      if (row.size() <= hi) {
        // Past its end a row reads as empty: a moved empty text is an insertion or a
        // removal within the row, which keeps it short.
        const bool movedEmpty = f >= row.size() || row[f].empty();
        if (movedEmpty && f > t) {
          ReserveRow(row, row.size() + 1);
          row.insert(row.begin() + static_cast<std::ptrdiff_t>(t), std::string());
          continue;
        }
        if (movedEmpty) {
          row.erase(row.begin() + static_cast<std::ptrdiff_t>(f));
          continue;
        }
        ReserveRow(row, hi + 1);
        row.resize(hi + 1);
      }
      shift(row);
    }
  }
  q->TextsChanged(-1, -1);
  RepaintView(true);
  return true;
}

// ===== 6. base steps of the overridable methods

void TStringGrid::CreateWnd() {}
void TStringGrid::Loaded() {}

void TStringGrid::DrawCell(Longint ACol, Longint ARow, const TRect& ARect, TGridDrawState AState) {
  DefaultDrawCell(ACol, ARow, ARect);
  Fire(OnDrawCell, ACol, ARow, ARect, AState);
}

void TStringGrid::DefaultDrawCell(Longint ACol, Longint ARow, const TRect& ARect) {
  if (d->defaultDrawing) {
    // TextRect fills its clip box with the brush, so a cell with text is filled once.
    TCanvas& canvas = d->canvas;
    const std::string& text = Cells(ACol, ARow);
    if (text.empty()) {
      canvas.FillRect(ARect);
    } else {
      const int top = ARect.Top + std::max(0, (ARect.Height() - canvas.TextHeight(text)) / 2);
      // From the cell's leading edge: the right one right to left.
      const int left = isRightToLeft() ? ARect.Right - 2 - canvas.TextWidth(text) : ARect.Left + 2;
      canvas.TextRect(ARect, left, top, text);
    }
  }
}

bool TStringGrid::SelectCell(Longint ACol, Longint ARow) {
  bool canSelect = true;
  Fire(OnSelectCell, ACol, ARow, canSelect);
  return canSelect;
}

void TStringGrid::SetEditText(Longint ACol, Longint ARow, const std::string& Value) {
  SetCells(ACol, ARow, Value);
}

std::string TStringGrid::GetEditText(Longint ACol, Longint ARow) { return Cells(ACol, ARow); }
bool TStringGrid::CanEditCell(Longint, Longint) { return true; }

void TStringGrid::RowMoved(Longint FromIndex, Longint ToIndex) {
  if (d->ShiftTexts(TAxisKind::Rows, FromIndex, ToIndex)) Fire(OnRowMoved, FromIndex, ToIndex);
}

void TStringGrid::ColumnMoved(Longint FromIndex, Longint ToIndex) {
  if (d->ShiftTexts(TAxisKind::Cols, FromIndex, ToIndex)) Fire(OnColumnMoved, FromIndex, ToIndex);
}

void TStringGrid::ShiftRowTexts(Longint From, Longint To) { d->ShiftTexts(TAxisKind::Rows, From, To); }
void TStringGrid::ShiftColTexts(Longint From, Longint To) { d->ShiftTexts(TAxisKind::Cols, From, To); }

void TStringGrid::ClearTexts() {
  const TEventHold hold(*this);
  bool any = false, edited = false;
  for (std::size_t r = 0; r < d->texts.size(); ++r) {
    auto& row = d->texts[r];
    if (d->editing && static_cast<Longint>(r) == d->editCell.Y && d->editCell.X >= 0 &&
        static_cast<std::size_t>(d->editCell.X) < row.size())
      edited = !row[static_cast<std::size_t>(d->editCell.X)].empty();
    for (const std::string& text : row)
      if (!text.empty()) {
        any = true;
        break;
      }
    std::vector<std::string>().swap(row);
  }
  if (!any) return;
  TextsChanged(-1, -1);
  d->RepaintView();
  if (edited && !d->storingEdit) d->SyncEditorFrom(d->editCell.X, d->editCell.Y);
}

void TStringGrid::SizeChanging(Longint, Longint) {}
void TStringGrid::ColWidthsChanged() {}
void TStringGrid::RowHeightsChanged() {}

void TStringGrid::TopLeftChanged() {
  if (d->eventHolds > 0)
    d->topLeftWaiting = true;
  else
    Fire(OnTopLeftChanged);
}

TStringGrid::TEventHold::TEventHold(TStringGrid& grid)
    // Only the outermost hold reads its count when it ends; an entry opens several.
    : FGrid(grid), FErrors(grid.d->eventHolds == 0 ? std::uncaught_exceptions() : 0) {
  ++FGrid.d->eventHolds;
}

TStringGrid::TEventHold::~TEventHold() noexcept(false) {
  TStringGridPrivate& state = *FGrid.d;
  if (--state.eventHolds > 0) return;
  const bool scrolled = std::exchange(state.topLeftWaiting, false);
  if (std::uncaught_exceptions() > FErrors) {
    FGrid.HoldReleased(true);
    return;
  }
  if (scrolled) Fire(FGrid.OnTopLeftChanged);
  FGrid.HoldReleased(state.painting > 0);
}

void TStringGrid::HoldReleased(bool) {}

void TStringGrid::TextChanging(Longint, Longint) {}

int TStringGrid::EventHolds() const { return d->eventHolds; }

bool TStringGrid::event(QEvent* event) {
  return d->HandleHeld(*event, [&] { return QAbstractScrollArea::event(event); });
}

bool TStringGridPrivate::InHostedWidget(const QWidget* w) const {
  const QWidget* view = q->viewport();
  for (; w && w != q; w = w->parentWidget())
    if (w->parentWidget() == view) return w != editor;
  return false;
}

void TStringGrid::Resized() {}
void TStringGrid::TextsChanged(Longint, Longint) {}
void TStringGrid::SelectionMoved(Longint, Longint) {}
bool TStringGrid::MayMoveDrawnCells(int, int, const QRect&) { return true; }

}  // namespace calcora
