// TStringGrid, part 3 of 4: the current cell, range selection, keyboard and mouse
// (the editor's side is in inplace_edit.cpp).
//
// Sections:
//   1. current cell and selection: every move goes through MoveTo, which asks
//      SelectCell (the move is refused if it answers false), then closes the
//      editor, moves, and scrolls the cell into view
//   2. keyboard: keyPressEvent / editor forwarding -> HandleKey -> OnKeyPress ->
//      navigation, editing keys, or a printable key that opens the editor with it
//   3. mouse: press -> sizing, header move or cell selection; move -> DragTo
//      (auto-scroll while outside); release -> FinishDrag (OnClick, MoveRow, sizes)
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <utility>

#include "calcora/ui/inplace_edit.h"
#include "calcora/ui/events.h"
#include "calcora/ui/guard.h"
#include "calcora/ui/string_grid.h"
#include "calcora/ui/string_grid_p.h"

namespace calcora {

// ===== 1. current cell and selection

Longint TStringGrid::Col() const { return d->current.X; }
Longint TStringGrid::Row() const { return d->current.Y; }
void TStringGrid::SetCol(Longint c) { d->MoveTo({c, d->current.Y}); }
void TStringGrid::SetRow(Longint r) { d->MoveTo({d->current.X, r}); }
bool TStringGrid::MoveCurrent(Longint c, Longint r) { return d->MoveTo({c, r}); }

TGridRect TStringGrid::Selection() const {
  const TGridCoord a = d->current, b = d->anchor;
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

void TStringGrid::SetSelection(const TGridRect& range) {
  auto clampCell = [this](Longint c, Longint r) {
    return TGridCoord{std::clamp<Longint>(c, d->fixedCols, ColCount() - 1),
                      std::clamp<Longint>(r, d->fixedRows, RowCount() - 1)};
  };
  const TGridCoord first = clampCell(std::min(range.Left, range.Right), std::min(range.Top, range.Bottom));
  const TGridCoord last = clampCell(std::max(range.Left, range.Right), std::max(range.Top, range.Bottom));
  const TEventHold hold(*this);
  if (!d->MoveTo(first)) return;
  if (d->options & goRangeSelect) d->MoveAnchor(last);
}

bool TStringGridPrivate::IsScrollable(TGridCoord cell) const {
  return cell.X >= fixedCols && cell.X < cols.Count() && cell.Y >= fixedRows &&
         cell.Y < rows.Count();
}

bool TStringGridPrivate::MoveTo(TGridCoord cell) {
  if (!IsScrollable(cell)) return false;
  const TStringGrid::TEventHold hold(*q);
  if (cell == current) {
    const bool hadRange = !(anchor == current);
    if (hadRange) {
      anchor = current;
      RepaintView();
    }
    ScrollInView(cell);
    if (hadRange) q->SelectionMoved(current.X, current.Y);
    return true;
  }
  if (!q->SelectCell(cell.X, cell.Y)) return false;  // the editor, if open, stays on its cell
  if (!IsScrollable(cell)) return false;             // the handler changed the grid's size
  CloseEditor();
  const bool hadRange = !(anchor == current);
  const TGridCoord old = current;
  current = anchor = cell;
  if (hadRange) {
    RepaintView();
  } else {
    UpdateCell(old);
    UpdateCell(cell);
  }
  ScrollInView(cell);
  if ((options & goAlwaysShowEditor) && q->hasFocus()) OpenEditor(nullptr);
  q->SelectionMoved(old.X, old.Y);
  return true;
}

void TStringGridPrivate::MoveAnchor(TGridCoord cell) {
  cell.X = std::clamp<Longint>(cell.X, fixedCols, cols.Count() - 1);
  cell.Y = std::clamp<Longint>(cell.Y, fixedRows, rows.Count() - 1);
  if (cell == anchor) return;
  const TStringGrid::TEventHold hold(*q);
  CloseEditor();  // the editor belongs to one cell, not to a range
  anchor = cell;
  RepaintView();
  ScrollInView(anchor);
  q->SelectionMoved(current.X, current.Y);
}

void TStringGridPrivate::MoveBy(Longint dc, Longint dr, bool extend) {
  extend = extend && (options & goRangeSelect);
  const TGridCoord from = extend ? anchor : current;
  const TGridCoord to{StepShown(TAxisKind::Cols, from.X, dc), StepShown(TAxisKind::Rows, from.Y, dr)};
  if (extend)
    MoveAnchor(to);
  else
    MoveTo(to);
}

// ===== 2. keyboard

bool TStringGridPrivate::FireKeyPress(QKeyEvent* event, char32_t& key) {
  key = 0;
  const QList<uint> chars = event->text().toUcs4();
  if (chars.isEmpty()) return true;
  key = chars.front();
  Fire(q->OnKeyPress, key);
  return key != 0;
}

bool TStringGrid::KeyPressPasses(QKeyEvent* event) {
  char32_t key = 0;
  return d->FireKeyPress(event, key);
}

bool TStringGrid::KeyboardInHostedWidget() const {
  return d->InHostedWidget(QApplication::focusWidget());
}

bool TStringGridPrivate::EditorForwards(const QKeyEvent& event) const {
  const bool ctrl = event.modifiers() & Qt::ControlModifier;
  const bool edgeMoves = options & goAlwaysShowEditor;
  switch (event.key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_F2:
      return true;
    case Qt::Key_Home: case Qt::Key_End:
      return ctrl;
    case Qt::Key_Left:
      return edgeMoves && editor && editor->cursorPosition() == 0 && !editor->hasSelectedText();
    case Qt::Key_Right:
      return edgeMoves && editor && editor->cursorPosition() == editor->text().size() &&
             !editor->hasSelectedText();
    default:
      return false;
  }
}

bool TStringGridPrivate::HandleKey(QKeyEvent* event) {
  char32_t key = 0;
  if (!FireKeyPress(event, key)) return true;  // swallowed by OnKeyPress
  const TGridCoord from = current;
  const bool handled = RunKey(event, key);
  ReportKeyMove(from);
  return handled;
}

void TStringGridPrivate::ReportKeyMove(TGridCoord from) {
  // As a click does: whatever shows the current cell (a status line) follows it
  // however it moves.
  if (!(current == from)) Fire(q->OnClick);
}

bool TStringGridPrivate::RunKey(QKeyEvent* event, char32_t key) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  const bool alt = mods & Qt::AltModifier;
  const Longint page = std::max<Longint>(1, VisibleCount(TAxisKind::Rows));
  const Longint firstCol = NormalizeFirst(TAxisKind::Cols, fixedCols, true);
  const Longint lastCol = NormalizeFirst(TAxisKind::Cols, cols.Count() - 1, false);
  switch (event->key()) {
    case Qt::Key_Up: MoveBy(0, -1, shift); return true;
    case Qt::Key_Down: MoveBy(0, 1, shift); return true;
    // The arrows go the way they point: right to left, Left goes to the next column.
    case Qt::Key_Left: MoveBy(RightToLeft() ? 1 : -1, 0, shift); return true;
    case Qt::Key_Right: MoveBy(RightToLeft() ? -1 : 1, 0, shift); return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // A page keeps the current cell where it is on screen when the move is allowed.
      const Longint n = event->key() == Qt::Key_PageDown ? page : -page;
      if (shift && (options & goRangeSelect)) {
        MoveBy(0, n, true);
        return true;
      }
      const Longint top = StepShown(TAxisKind::Rows, topRow, n);
      if (MoveTo({current.X, StepShown(TAxisKind::Rows, current.Y, n)})) {
        SetTopLeft(leftCol, top);
        ScrollInView(current);
      }
      return true;
    }
    case Qt::Key_Home:
      MoveTo({firstCol, ctrl ? NormalizeFirst(TAxisKind::Rows, fixedRows, true) : current.Y});
      return true;
    case Qt::Key_End:
      MoveTo({lastCol, ctrl ? NormalizeFirst(TAxisKind::Rows, rows.Count() - 1, false) : current.Y});
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!(options & goEditing)) return false;
      if (!editing)
        OpenEditor(nullptr);
      else if (!(options & goAlwaysShowEditor))
        CloseEditor();  // the text is stored; the current cell stays
      return true;
    case Qt::Key_F2:
      if (!(options & goEditing)) return false;
      OpenEditor(nullptr);
      return true;
    case Qt::Key_Escape:
      if (!editing) return false;
      RestoreAndClose();
      return true;
    default:
      break;
  }
  // A printable key starts editing with that key replacing the text. Ctrl or Alt
  // alone make a command; both together are AltGr on some systems.
  const bool command = ctrl != alt || (mods & Qt::MetaModifier);
  if (key != 0 && QChar::isPrint(key) && !command && (options & goEditing) && !editing) {
    const char32_t chars[1] = {key};
    const std::string text = QString::fromUcs4(chars, 1).toStdString();
    OpenEditor(&text);
    return true;
  }
  return false;
}

bool TStringGridPrivate::TabMove(bool forward) {
  const Longint step = forward ? 1 : -1;
  TGridCoord to{StepShown(TAxisKind::Cols, current.X, step), current.Y};
  if (to.X == current.X) {  // at the end of the row: on to the next (previous) row
    to.Y = StepShown(TAxisKind::Rows, current.Y, step);
    if (to.Y == current.Y) return false;  // the last cell: focus leaves the grid
    to.X = NormalizeFirst(TAxisKind::Cols, forward ? fixedCols : cols.Count() - 1, forward);
  }
  const TGridCoord from = current;
  MoveTo(to);
  ReportKeyMove(from);
  return true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
  // A key whose handling failed has had its error shown: it goes no further.
  const bool completed = Guard([&] {
    // A key a widget inside the view (a cell control) had no use for goes on to the
    // grid's parent, as it would from a widget beside the grid.
    if (KeyboardInHostedWidget()) {
      event->ignore();
      return;
    }
    if (std::exchange(d->declinedKey, nullptr) == event) {
      event->ignore();  // the editor had no use for it: on to the grid's parent
      return;
    }
    if (d->editing && d->editor && !d->EditorForwards(*event)) {
      // The grid has the focus while its editor is open (a click on a grid line, say):
      // typing goes on in the editor.
      d->editor->setFocus(Qt::OtherFocusReason);
      d->editor->TakeKey(event);
      return;
    }
    if (!d->HandleKey(event)) QAbstractScrollArea::keyPressEvent(event);
  });
  if (!completed) event->accept();
}

bool TStringGrid::focusNextPrevChild(bool next) {
  const bool ours = hasFocus() || (d->editor && d->editor->hasFocus());
  bool moved = false;
  // A Tab whose move failed with an error stays with the grid.
  if ((d->options & goTabs) && ours && (!Guard([&] { moved = d->TabMove(next); }) || moved))
    return true;
  // Focus leaves from the grid's own place in the tab order: the editor is made on
  // demand, so it stands last in the window's focus chain, and a Tab from it would wrap
  // round to the first control. What was typed stays in the cell.
  if (d->editor && d->editor->hasFocus()) setFocus(Qt::OtherFocusReason);
  return QAbstractScrollArea::focusNextPrevChild(next);
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
  Guard([&] {
    QAbstractScrollArea::focusInEvent(event);
    if ((d->options & goAlwaysShowEditor) && (d->options & goEditing) && !d->editing &&
        !d->closingEditor)
      d->OpenEditor(nullptr);
  });
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
  Guard([&] {
    // A drag whose release will not come here (a handler opened a dialog, say) ends now,
    // without its effect. OnExit is reported from the application's focus change (see
    // the constructor), so focus moving into the editor is not an exit.
    if (d->state != TGridState::Normal && event->reason() != Qt::OtherFocusReason) {
      d->state = TGridState::Normal;
      d->autoScroll.stop();
      d->RepaintView();
    }
    QAbstractScrollArea::focusOutEvent(event);
  });
}

// ===== 3. mouse

bool TStringGridPrivate::SizingBorderAt(QPoint p, TAxisKind& a, Longint& index, int& start) const {
  constexpr int grip = 3;  // pixels either side of a border
  auto near = [&](TAxisKind axis, int pos) {
    // The entry under pos and the shown one before it are the candidates.
    Longint hit = HitIndex(axis, pos);
    if (hit < 0 && pos >= 0) hit = Geo(axis).PrevShown(Geo(axis).Count() - 1);
    for (Longint i : {hit, Geo(axis).PrevShown(hit - 1)}) {
      int s = 0;
      if (i < 0 || !StartInView(axis, i, s)) continue;
      const int border = s + Geo(axis).Size(i) + Geo(axis).LineWidth() / 2;
      if (std::abs(pos - border) <= grip) {
        a = axis;
        index = i;
        start = s;
        return true;
      }
    }
    return false;
  };
  if ((options & goColSizing) && p.y() >= 0 && p.y() < FixedExtent(TAxisKind::Rows) &&
      near(TAxisKind::Cols, p.x()))
    return true;
  return (options & goRowSizing) && p.x() >= 0 && p.x() < FixedExtent(TAxisKind::Cols) &&
         near(TAxisKind::Rows, p.y());
}

Longint TStringGridPrivate::ClampedHit(TAxisKind a, int p) const {
  const Longint first = NormalizeFirst(a, First(a), true);
  if (p < FixedExtent(a)) return first;
  const Longint hit = HitIndex(a, std::min(p, ViewExtent(a) - 1));
  if (hit >= Fixed(a)) return hit;
  return hit < 0 && p >= FixedExtent(a) ? NormalizeFirst(a, Geo(a).Count() - 1, false) : first;
}

void TStringGridPrivate::Press(QPoint p, bool extend) {
  lastMouse = pressPoint = p;
  dragged = false;
  pressOnCurrent = false;
  extendOnDrag = false;
  TAxisKind axis;
  if (SizingBorderAt(p, axis, dragIndex, sizingStart)) {
    state = axis == TAxisKind::Cols ? TGridState::ColSizing : TGridState::RowSizing;
    sizingPos = axis == TAxisKind::Cols ? p.x() : p.y();
    RepaintView();
    return;
  }
  Longint c = 0, r = 0;
  if (!HitCell(p, c, r)) return;
  const TGridCoord cell{c, r};
  if (!IsScrollable(cell)) {
    if (c < fixedCols && r >= fixedRows && (options & goRowMoving)) {
      state = TGridState::RowMoving;
      dragIndex = dropIndex = r;
    } else if (r < fixedRows && c >= fixedCols && (options & goColMoving)) {
      state = TGridState::ColMoving;
      dragIndex = dropIndex = c;
    }
    return;
  }
  pressCell = cell;
  state = TGridState::Selecting;
  if (extend && (options & goRangeSelect)) {
    MoveAnchor(cell);
    extendOnDrag = true;
    return;
  }
  pressOnCurrent = cell == current && !editing;
  extendOnDrag = MoveTo(cell);
}

void TStringGridPrivate::DragTo(QPoint p) {
  lastMouse = p;
  switch (state) {
    case TGridState::Selecting: {
      if (!extendOnDrag || !(options & goRangeSelect)) return;
      // A press on a cell partly in view scrolled it into view, so the pixel under a
      // mouse that has not moved shows another cell now: only a real drag selects.
      if (!dragged && (p - pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
      const TGridCoord cell{ClampedHit(TAxisKind::Cols, p.x()), ClampedHit(TAxisKind::Rows, p.y())};
      if (!(cell == pressCell)) dragged = true;
      if (dragged) MoveAnchor(cell);
      return;
    }
    case TGridState::RowMoving:
    case TGridState::ColMoving: {
      const bool rowsMove = state == TGridState::RowMoving;
      dropIndex = rowsMove ? ClampedHit(TAxisKind::Rows, p.y()) : ClampedHit(TAxisKind::Cols, p.x());
      dragged = dragged || dropIndex != dragIndex;
      RepaintView();
      return;
    }
    case TGridState::RowSizing:
    case TGridState::ColSizing:
      sizingPos = state == TGridState::ColSizing ? p.x() : p.y();
      RepaintView();
      return;
    case TGridState::Normal:
      return;
  }
}

void TStringGridPrivate::FinishDrag() {
  const TGridState was = state;
  state = TGridState::Normal;
  autoScroll.stop();
  switch (was) {
    case TGridState::Selecting:
      if (pressOnCurrent && !dragged) OpenEditor(nullptr);  // a click on the current cell
      Fire(q->OnClick);
      return;
    case TGridState::RowMoving:
    case TGridState::ColMoving: {
      RepaintView();
      if (dropIndex == dragIndex) return;
      // The current cell follows the moved rows or columns; when it moved, OnClick tells
      // the program, as for any other move of the current cell by mouse or keyboard.
      const TGridCoord before = current;
      if (was == TGridState::RowMoving)
        q->MoveRow(dragIndex, dropIndex);
      else
        q->MoveColumn(dragIndex, dropIndex);
      if (!(current == before)) Fire(q->OnClick);
      return;
    }
    case TGridState::RowSizing:
      RepaintView();
      q->SetRowHeights(dragIndex, std::max(0, sizingPos - sizingStart));
      return;
    case TGridState::ColSizing:
      RepaintView();
      q->SetColWidths(dragIndex, std::max(0, sizingPos - sizingStart));
      return;
    case TGridState::Normal:
      return;
  }
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
  Guard([&] {
    if (event->button() != Qt::LeftButton || d->state != TGridState::Normal) {
      QAbstractScrollArea::mousePressEvent(event);
      return;
    }
    d->Press(d->Logical(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    event->accept();
  });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
  Guard([&] {
    const QPoint p = d->Logical(event->position().toPoint());
    if (d->state == TGridState::Normal) {
      TAxisKind axis;
      Longint index = 0;
      int start = 0;
      if (d->SizingBorderAt(p, axis, index, start))
        viewport()->setCursor(axis == TAxisKind::Cols ? Qt::SplitHCursor : Qt::SplitVCursor);
      else
        viewport()->unsetCursor();
      return;
    }
    d->DragTo(p);
    // Dragging a selection or a header past the scrollable area keeps scrolling.
    const bool scrolls = d->state == TGridState::Selecting || d->state == TGridState::RowMoving ||
                         d->state == TGridState::ColMoving;
    const bool outside = p.x() < d->FixedExtent(TAxisKind::Cols) || p.y() < d->FixedExtent(TAxisKind::Rows) ||
                         p.x() >= viewport()->width() || p.y() >= viewport()->height();
    if (scrolls && outside && !d->autoScroll.isActive())
      d->autoScroll.start();
    else if (!outside)
      d->autoScroll.stop();
    event->accept();
  });
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
  Guard([&] {
    if (event->button() != Qt::LeftButton) {
      QAbstractScrollArea::mouseReleaseEvent(event);
      return;
    }
    // The press was the grid's (a press on no cell included), so is its release.
    if (d->state != TGridState::Normal) {
      d->DragTo(d->Logical(event->position().toPoint()));
      d->FinishDrag();
    }
    event->accept();
  });
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  Guard([&] {
    Longint c = 0, r = 0;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton && MouseToCell(p.x(), p.y(), c, r) &&
        TGridCoord{c, r} == d->current && !d->editing) {
      d->OpenEditor(nullptr);
      event->accept();
      return;
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
  });
}

bool TStringGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave && d->state == TGridState::Normal) viewport()->unsetCursor();
  return d->HandleHeld(*event, [&] { return QAbstractScrollArea::viewportEvent(event); });
}

}  // namespace calcora
