// TStringGrid, part 2 of 4: geometry, scrolling and painting.
//
// Sections:
//   1. axis helpers, written once for columns and rows over TAxisGeometry
//   2. public geometry: CellRect, MouseToCell, Visible*Count, TopRow/LeftCol
//   3. scrolling: SetTopLeft is the one place the scroll position changes
//      (scroll bars -> scrollContentsBy, wheel, keys, drags -> SetTopLeft ->
//      scroll bars synced, editor placed, repaint, TopLeftChanged)
//   4. painting: paintEvent -> Paint: spans of the entries in view -> per cell the
//      canvas prepared, clipped, DrawCell, focus rectangle -> grid lines -> drag
//      feedback. Only cells in view are touched; the span buffers are reused.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "calcora/ui/inplace_edit.h"
#include "calcora/ui/guard.h"
#include "calcora/ui/string_grid.h"
#include "calcora/ui/string_grid_p.h"

namespace calcora {

// ===== 1. axis helpers

int TStringGridPrivate::ViewExtent(TAxisKind a) const {
  return a == TAxisKind::Cols ? q->viewport()->width() : q->viewport()->height();
}

QRect TStringGridPrivate::Visual(const QRect& r) const {
  if (!RightToLeft()) return r;
  return {q->viewport()->width() - r.x() - r.width(), r.y(), r.width(), r.height()};
}

QPoint TStringGridPrivate::Logical(QPoint p) const {
  return RightToLeft() ? QPoint(q->viewport()->width() - 1 - p.x(), p.y()) : p;
}

bool TStringGridPrivate::StartInView(TAxisKind a, Longint i, int& start) const {
  const TAxisGeometry& g = Geo(a);
  if (!g.Shown(i)) return false;
  std::int64_t s = g.Offset(i);
  if (i >= Fixed(a)) {
    if (i < First(a)) return false;
    s = FixedExtent(a) + s - g.Offset(First(a));
  }
  if (s >= ViewExtent(a)) return false;
  start = static_cast<int>(s);
  return true;
}

Longint TStringGridPrivate::HitIndex(TAxisKind a, int p) const {
  if (p < 0 || p >= ViewExtent(a)) return -1;
  const TAxisGeometry& g = Geo(a);
  const std::int64_t fixedEnd = FixedExtent(a);
  if (p < fixedEnd) return g.IndexAt(p);
  return g.IndexAt(p - fixedEnd + g.Offset(First(a)));
}

Longint TStringGridPrivate::FirstAtOrAfter(TAxisKind a, std::int64_t pos) const {
  if (pos <= 0) return 0;
  const Longint k = Geo(a).IndexAt(pos - 1);
  return k < 0 ? Geo(a).Count() : k + 1;
}

Longint TStringGridPrivate::NormalizeFirst(TAxisKind a, Longint i, bool forward) const {
  const TAxisGeometry& g = Geo(a);
  const Longint f = Fixed(a);
  i = std::clamp<Longint>(i, f, g.Count() - 1);
  auto search = [&](bool fwd) {
    const Longint s = fwd ? g.NextShown(i) : g.PrevShown(i);
    return s >= f ? s : -1;
  };
  Longint s = search(forward);
  if (s < 0) s = search(!forward);
  return s < 0 ? f : s;
}

Longint TStringGridPrivate::MaxFirst(TAxisKind a) const {
  const std::int64_t avail = ViewExtent(a) - FixedExtent(a);
  const Longint t = avail > 0 ? FirstAtOrAfter(a, Geo(a).Total() - avail) : Geo(a).Count();
  return NormalizeFirst(a, std::max<Longint>(t, Fixed(a)), true);
}

Longint TStringGridPrivate::VisibleCount(TAxisKind a) const {
  const TAxisGeometry& g = Geo(a);
  const std::int64_t avail = ViewExtent(a) - FixedExtent(a);
  if (avail <= 0) return 0;
  const Longint first = First(a);
  const std::int64_t limit = g.Offset(first) + avail;
  const Longint k = g.IndexAt(limit);  // the entry holding the first pixel past the view
  Longint last = g.Count() - 1;
  if (k >= 0) last = g.Offset(k) + g.Size(k) <= limit ? k : k - 1;
  return std::max<Longint>(0, last - first + 1);
}

Longint TStringGridPrivate::FirstToShow(TAxisKind a, Longint i) const {
  const TAxisGeometry& g = Geo(a);
  const std::int64_t avail = ViewExtent(a) - FixedExtent(a);
  const Longint t = FirstAtOrAfter(a, g.Offset(i) + g.Size(i) - avail);
  return std::min(NormalizeFirst(a, std::clamp<Longint>(t, Fixed(a), i), true), i);
}

Longint TStringGridPrivate::StepShown(TAxisKind a, Longint i, Longint n) const {
  const TAxisGeometry& g = Geo(a);
  for (; n > 0; --n) {
    const Longint s = g.NextShown(i + 1);
    if (s < 0) break;
    i = s;
  }
  for (; n < 0; ++n) {
    const Longint s = g.PrevShown(i - 1);
    if (s < Fixed(a)) break;
    i = s;
  }
  return i;
}

// ===== 2. public geometry

TRect TStringGrid::CellRect(Longint c, Longint r) const {
  int x = 0, y = 0;
  if (!d->StartInView(TAxisKind::Cols, c, x) || !d->StartInView(TAxisKind::Rows, r, y)) return {};
  const QRect cell = d->Visual(QRect(x, y, d->cols.Size(c), d->rows.Size(r)));
  return {cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()};
}

bool TStringGrid::MouseToCell(int x, int y, Longint& c, Longint& r) const {
  return d->HitCell(d->Logical(QPoint(x, y)), c, r);
}

bool TStringGridPrivate::HitCell(QPoint p, Longint& c, Longint& r) const {
  const Longint hc = HitIndex(TAxisKind::Cols, p.x());
  const Longint hr = HitIndex(TAxisKind::Rows, p.y());
  if (hc < 0 || hr < 0) return false;
  c = hc;
  r = hr;
  return true;
}

Longint TStringGrid::VisibleColCount() const { return d->VisibleCount(TAxisKind::Cols); }
Longint TStringGrid::VisibleRowCount() const { return d->VisibleCount(TAxisKind::Rows); }
Longint TStringGrid::TopRow() const { return d->topRow; }
Longint TStringGrid::LeftCol() const { return d->leftCol; }
void TStringGrid::SetTopRow(Longint r) { d->SetTopLeft(d->leftCol, r); }
void TStringGrid::SetLeftCol(Longint c) { d->SetTopLeft(c, d->topRow); }

// ===== 3. scrolling

void TStringGridPrivate::SetTopLeft(Longint left, Longint top, bool movePixels) {
  auto fit = [this](TAxisKind a, Longint wanted) {
    const Longint last = MaxFirst(a);
    return std::min(NormalizeFirst(a, std::clamp<Longint>(wanted, Fixed(a), last), true), last);
  };
  left = fit(TAxisKind::Cols, left);
  top = fit(TAxisKind::Rows, top);
  const bool changed = left != leftCol || top != topRow;
  // Amid a held row insert or delete the view repaints instead. The grid is asked while
  // the view still shows the old first column and row.
  const auto step = changed && movePixels && !drawnHold ? PixelStep(leftCol, topRow, left, top) : std::nullopt;
  const bool move = step && q->MayMoveDrawnCells(step->dx, step->dy, step->cells);
  leftCol = left;
  topRow = top;
  SyncScrollBars();
  if (!changed) return;
  PlaceEditor();
  if (move)
    ScrollPixels(*step);
  else
    RepaintView();
  q->TopLeftChanged();
}

std::optional<TStringGridPrivate::TPixelStep> TStringGridPrivate::PixelStep(
    Longint fromLeft, Longint fromTop, Longint toLeft, Longint toTop) const {
  const QWidget* view = q->viewport();
  const int w = view->width(), h = view->height();
  const int fixedW = static_cast<int>(std::min<std::int64_t>(FixedExtent(TAxisKind::Cols), w));
  const int fixedH = static_cast<int>(std::min<std::int64_t>(FixedExtent(TAxisKind::Rows), h));
  const std::int64_t dx = cols.Offset(fromLeft) - cols.Offset(toLeft);
  const std::int64_t dy = rows.Offset(fromTop) - rows.Offset(toTop);
  // Drag feedback is drawn over the cells and would move with them; a step as large
  // as the view leaves nothing to keep.
  const bool feedback = state != TGridState::Normal && state != TGridState::Selecting;
  if (feedback || !view->isVisible() || std::abs(dx) >= w - fixedW || std::abs(dy) >= h - fixedH)
    return std::nullopt;
  return TPixelStep{.dx = static_cast<int>(RightToLeft() ? -dx : dx),
                    .dy = static_cast<int>(dy),
                    .fixedW = fixedW,
                    .fixedH = fixedH,
                    .cells = Visual(QRect(fixedW, fixedH, w - fixedW, h - fixedH))};
}

void TStringGridPrivate::ScrollPixels(const TPixelStep& step) {
  QWidget* view = q->viewport();
  const int x = step.dx, y = step.dy, w = view->width(), h = view->height();
  // The scrollable cells move both ways; the header row band only sideways, the
  // header column band only up and down; the fixed corner stays. The viewport's
  // children (the grid's cell controls) are not moved: their pixels are, and the grid
  // moves them after the step (see MayMoveDrawnCells).
  view->scroll(x, y, step.cells);
  if (x != 0 && step.fixedH > 0) view->scroll(x, 0, Visual(QRect(step.fixedW, 0, w - step.fixedW, step.fixedH)));
  if (y != 0 && step.fixedW > 0) view->scroll(0, y, Visual(QRect(0, step.fixedH, step.fixedW, h - step.fixedH)));
}

void TStringGridPrivate::ScrollInView(TGridCoord cell) {
  auto fit = [this](TAxisKind a, Longint i) {
    if (i < Fixed(a) || !Geo(a).Shown(i)) return First(a);
    return std::clamp(First(a), FirstToShow(a, i), i);
  };
  SetTopLeft(fit(TAxisKind::Cols, cell.X), fit(TAxisKind::Rows, cell.Y));
}

void TStringGridPrivate::SyncScrollBars() {
  ++syncingScrollBars;
  for (TAxisKind a : {TAxisKind::Cols, TAxisKind::Rows}) {
    QScrollBar* bar =
        a == TAxisKind::Cols ? q->horizontalScrollBar() : q->verticalScrollBar();
    bar->setRange(0, MaxFirst(a) - Fixed(a));
    bar->setSingleStep(1);
    bar->setPageStep(std::max<Longint>(1, VisibleCount(a)));
    bar->setValue(First(a) - Fixed(a));
  }
  --syncingScrollBars;
}

void TStringGridPrivate::LayoutChanged() {
  SetTopLeft(leftCol, topRow, false);
  PlaceEditor();
  RepaintView(true);
}

void TStringGridPrivate::SizeChanged(TAxisKind a, Longint i) {
  const Longint left = leftCol, top = topRow;
  SetTopLeft(leftCol, topRow, false);
  PlaceEditor();
  if (leftCol != left || topRow != top) return;  // repainted whole
  // Entries before i keep their places; a scrollable entry scrolled out of view
  // moves nothing that is shown.
  const TAxisGeometry& g = Geo(a);
  std::int64_t start = g.Offset(i);
  if (i >= Fixed(a)) {
    if (i < First(a)) return;
    start = FixedExtent(a) + start - g.Offset(First(a));
  }
  const int extent = ViewExtent(a);
  if (start >= extent) return;
  const int s = static_cast<int>(start);
  const int across = a == TAxisKind::Cols ? q->viewport()->height() : q->viewport()->width();
  RepaintArea(Visual(a == TAxisKind::Cols ? QRect(s, 0, extent - s, across) : QRect(0, s, across, extent - s)));
}

void TStringGridPrivate::ScrollTowards(QPoint p) {
  auto step = [this](TAxisKind a, int pos) -> Longint {
    if (pos < FixedExtent(a)) return -1;
    return pos >= ViewExtent(a) ? 1 : 0;
  };
  SetTopLeft(StepShown(TAxisKind::Cols, leftCol, step(TAxisKind::Cols, p.x())),
             StepShown(TAxisKind::Rows, topRow, step(TAxisKind::Rows, p.y())));
}

void TStringGrid::scrollContentsBy(int, int) {
  Guard([&] {
    // The scroll bars count whole columns and rows. Hidden entries are passed over in
    // the direction of the scroll, so stepping back over them is not undone.
    if (d->syncingScrollBars > 0) return;
    auto wanted = [this](TAxisKind a, const QScrollBar* bar) {
      const Longint i = bar->value() + d->Fixed(a);
      return d->NormalizeFirst(a, i, i >= d->First(a));
    };
    d->SetTopLeft(wanted(TAxisKind::Cols, horizontalScrollBar()),
                  wanted(TAxisKind::Rows, verticalScrollBar()));
  });
}

void TStringGrid::wheelEvent(QWheelEvent* event) {
  Guard([&] {
    QPoint delta = event->angleDelta();
    if ((event->modifiers() & Qt::ShiftModifier) && delta.x() == 0) delta = {delta.y(), 0};
    auto notches = [this](int index, int amount) {
      d->wheelRemainder[index] += amount;
      const int whole = d->wheelRemainder[index] / 120;
      d->wheelRemainder[index] -= whole * 120;
      return whole;
    };
    const int lines = QApplication::wheelScrollLines();
    const Longint dc = -notches(0, delta.x()) * lines;
    const Longint dr = -notches(1, delta.y()) * lines;
    d->SetTopLeft(d->StepShown(TAxisKind::Cols, d->leftCol, dc),
                  d->StepShown(TAxisKind::Rows, d->topRow, dr));
    event->accept();
  });
}

void TStringGrid::resizeEvent(QResizeEvent*) {
  Guard([&] {
    d->LayoutChanged();
    Resized();
  });
}

// ===== 4. painting

void TStringGrid::paintEvent(QPaintEvent* event) {
  Guard([&] {
    QPainter painter(viewport());
    painter.setLayoutDirection(layoutDirection());  // the canvas mirrors what it must
    // A few separate bands (a row come into view and the current cell's, after rows
    // moved) are painted each alone; their bounding rectangle may be the whole view.
    const QRegion& region = event->region();
    if (region.rectCount() > 4) {
      d->Paint(painter, event->rect());
      return;
    }
    for (const QRect& rect : region) d->Paint(painter, rect);
  });
}

void TStringGridPrivate::CollectSpans(TAxisKind a, int lo, int hi, std::vector<TSpan>& out) const {
  out.clear();
  const TAxisGeometry& g = Geo(a);
  const int line = g.LineWidth();
  const int view = ViewExtent(a);
  auto take = [&](Longint i, int start) {
    const int size = g.Size(i);
    if (start + size + line > lo && start < hi) out.push_back({i, start, size});
  };
  int start = 0;
  for (Longint i = 0; i < Fixed(a); ++i)
    if (StartInView(a, i, start)) take(i, start);
  std::int64_t s = FixedExtent(a);
  for (Longint i = g.NextShown(First(a)); i >= 0 && s < std::min(hi, view); i = g.NextShown(i + 1)) {
    take(i, static_cast<int>(s));
    s += g.Extent(i);
  }
}

TGridDrawState TStringGridPrivate::DrawStateOf(Longint c, Longint r) const {
  if (c < fixedCols || r < fixedRows) return gdFixed;
  TGridDrawState flags = 0;
  const bool isCurrent = c == current.X && r == current.Y;
  if (isCurrent) flags |= gdFocused;
  const bool inRange = c >= std::min(current.X, anchor.X) && c <= std::max(current.X, anchor.X) &&
                       r >= std::min(current.Y, anchor.Y) && r <= std::max(current.Y, anchor.Y);
  if (inRange && (!isCurrent || (options & goDrawFocusSelected))) flags |= gdSelected;
  return flags;
}

void TStringGridPrivate::Paint(QPainter& painter, const QRect& visualClip) {
  // Laid out left to right; every rectangle drawn is mirrored when the view is not.
  const QRect clip = Visual(visualClip);
  CollectSpans(TAxisKind::Cols, clip.left(), clip.right() + 1, colSpans);
  CollectSpans(TAxisKind::Rows, clip.top(), clip.bottom() + 1, rowSpans);

  // System colours are the grid's own palette's, as a style sheet and setPalette left it.
  const QPalette palette = q->palette();
  // Background past the last column and row (and under cells a DrawCell may leave
  // unpainted when default drawing is off).
  const QColor window = ToQColor(clWindow, palette);
  if (!defaultDrawing || colSpans.empty() || rowSpans.empty()) {
    painter.fillRect(visualClip, window);
  } else {
    const int right = colSpans.back().start + colSpans.back().size + cols.LineWidth();
    const int bottom = rowSpans.back().start + rowSpans.back().size + rows.LineWidth();
    if (right <= clip.right()) painter.fillRect(Visual(QRect(QPoint(right, clip.top()), clip.bottomRight())), window);
    if (bottom <= clip.bottom())
      painter.fillRect(Visual(QRect(QPoint(clip.left(), bottom),
                                    QPoint(std::min(right, clip.right() + 1) - 1, clip.bottom()))),
                       window);
  }

  // The canvas is handed to DrawCell prepared for each cell; what it held before the
  // paint is what it holds afterwards, so code using it outside paints sees no change.
  const TBrush savedBrush = canvas.Brush;
  const TPen savedPen = canvas.Pen;
  const TFont savedFont = canvas.Font;
  struct TCanvasBinding {
    TStringGridPrivate& d;
    const TBrush& brush;
    const TPen& pen;
    const TFont& font;
    ~TCanvasBinding() {
      d.canvas.End();
      d.canvas.Brush = brush;
      d.canvas.Pen = pen;
      d.canvas.Font = font;
    }
  } binding{*this, savedBrush, savedPen, savedFont};
  canvas.Begin(&painter, &palette);

  for (const TSpan& row : rowSpans) {
    for (const TSpan& col : colSpans) {
      const QRect shown = Visual(QRect(col.start, row.start, col.size, row.size));
      const TRect rect{shown.left(), shown.top(), shown.left() + shown.width(), shown.top() + shown.height()};
      const TGridDrawState flags = DrawStateOf(col.index, row.index);
      const bool selected = (flags & gdSelected) != 0;
      canvas.Brush.Color = (flags & gdFixed) ? fixedColor : selected ? clHighlight : clWindow;
      canvas.Brush.Style = bsSolid;
      canvas.Font = font;
      if (selected) canvas.Font.SetColor(clHighlightText);
      painter.setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
      q->DrawCell(col.index, row.index, rect, flags);
      // After the cell's own drawing, so the current cell stays visible whatever it paints.
      if ((flags & gdFocused) && !editing) canvas.FrameFocusRect(rect);
    }
  }
  painter.setClipping(false);
  PaintGridLines(painter, palette);
  PaintDragFeedback(painter, palette);
}

namespace {

// The lines between scrollable cells: a style sheet's gridline-color, else `plain`. A
// style answers the hint for the grid from the rules that match it, and without a
// widget from its base style alone, so the answers differ only where a rule sets it.
QColor CellLineColor(const QWidget& grid, const QColor& plain) {
  QStyleOption option;
  option.initFrom(&grid);
  const int styled = grid.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &grid);
  const int base = grid.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, nullptr);
  return styled != base ? QColor::fromRgba(static_cast<QRgb>(styled)) : plain;
}

}  // namespace

void TStringGridPrivate::PaintGridLines(QPainter& painter, const QPalette& palette) {
  if (colSpans.empty() || rowSpans.empty()) return;
  const QColor fixedLine = ToQColor(clGray), normalLine = CellLineColor(*q, ToQColor(clSilver));
  const QColor fixedFill = ToQColor(fixedColor, palette), normalFill = ToQColor(clWindow, palette);
  // One band of lines: the gap after each span of `spans`, across the fixed band
  // [0, fixedEnd) and the scrollable band [fixedEnd, end) of the other axis.
  auto band = [&](const std::vector<TSpan>& spans, int line, int fixedCount, int fixedEnd, int end,
                  TGridOptions fixedOption, TGridOptions normalOption, bool vertical) {
    if (line <= 0) return;
    for (const TSpan& s : spans) {
      const int at = s.start + s.size;
      const bool fixedEntry = s.index < fixedCount;
      const QColor& inFixed = (options & fixedOption) ? fixedLine : fixedFill;
      const QColor& inScroll = fixedEntry ? inFixed
                               : (options & normalOption) ? normalLine
                                                          : normalFill;
      auto fill = [&](int from, int to, const QColor& color) {
        if (to <= from) return;
        painter.fillRect(Visual(vertical ? QRect(at, from, line, to - from) : QRect(from, at, to - from, line)),
                         color);
      };
      fill(0, fixedEnd, inFixed);
      fill(fixedEnd, end, inScroll);
    }
  };
  const int viewW = ViewExtent(TAxisKind::Cols), viewH = ViewExtent(TAxisKind::Rows);
  const int fixedW = static_cast<int>(std::min<std::int64_t>(FixedExtent(TAxisKind::Cols), viewW));
  const int fixedH = static_cast<int>(std::min<std::int64_t>(FixedExtent(TAxisKind::Rows), viewH));
  const int right = colSpans.back().start + colSpans.back().size + cols.LineWidth();
  const int bottom = rowSpans.back().start + rowSpans.back().size + rows.LineWidth();
  band(colSpans, cols.LineWidth(), fixedCols, fixedH, bottom, goFixedVertLine, goVertLine, true);
  band(rowSpans, rows.LineWidth(), fixedRows, fixedW, right, goFixedHorzLine, goHorzLine, false);
}

void TStringGridPrivate::PaintDragFeedback(QPainter& painter, const QPalette& palette) {
  const bool moving = state == TGridState::RowMoving || state == TGridState::ColMoving;
  const bool sizing = state == TGridState::RowSizing || state == TGridState::ColSizing;
  if (!(moving && dragged) && !sizing) return;
  const bool FCols = state == TGridState::ColMoving || state == TGridState::ColSizing;
  const TAxisKind a = FCols ? TAxisKind::Cols : TAxisKind::Rows;
  int at = sizingPos;
  if (moving) {
    // The line marks where the moved entry will sit: before the drop entry when it
    // moves up (left), after it when it moves down (right).
    int start = 0;
    if (!StartInView(a, dropIndex, start)) return;
    at = dropIndex < dragIndex ? start : start + Geo(a).Size(dropIndex);
  }
  const QRect line = FCols ? QRect(at - 1, 0, 3, ViewExtent(TAxisKind::Rows))
                           : QRect(0, at - 1, ViewExtent(TAxisKind::Cols), 3);
  painter.fillRect(Visual(line), ToQColor(clHighlight, palette));
}

}  // namespace calcora
