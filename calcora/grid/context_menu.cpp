// The cell menu: a right click (the current cell moving to the clicked cell first,
// through the usual selection checks) or the menu key opens Cut, Copy, Paste, Clear,
// Undo, Redo and the row and column commands for the current cell.
//
// Call flow: viewport right click / menu key -> (Qt, contextMenuPolicy) ->
// contextMenuEvent -> MoveCurrent -> FillCellMenu -> QMenu::exec -> the command.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUndoStack>

#include "calcora/grid/clipboard_detail.h"
#include "calcora/grid/grid_p.h"
#include "calcora/ui/guard.h"

namespace calcora {

namespace {

bool ClipboardHoldsCells() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && (data->hasText() || data->hasHtml() ||
                  data->hasFormat(QLatin1StringView(clipboard_detail::CellsMimeType)));
}

}  // namespace

void TCalcoraPrivate::FillCellMenu(QMenu& Menu) {
  const QPointer<TCalcora> grid(q);
  // Each command runs as the outermost frame of our code: its error is shown there.
  auto add = [&](const QString& text, const QKeySequence& keys, bool enabled, auto command) {
    QAction* action = Menu.addAction(text);
    action->setShortcut(keys);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, q, [grid, command] {
      if (grid) Guard([&] { command(*grid); });
    });
  };
  const bool clipboard = FUseClipboard;
  add(TCalcora::tr("Cu&t"), QKeySequence::Cut, clipboard, [](TCalcora& g) { g.cut(); });
  add(TCalcora::tr("&Copy"), QKeySequence::Copy, clipboard, [](TCalcora& g) { g.copy(); });
  add(TCalcora::tr("&Paste"), QKeySequence::Paste, clipboard && ClipboardHoldsCells(),
      [](TCalcora& g) { g.paste(); });
  add(TCalcora::tr("C&lear"), QKeySequence::Delete, true, [](TCalcora& g) { g.clearSelectedCells(); });
  Menu.addSeparator();
  add(TCalcora::tr("&Undo"), QKeySequence::Undo, FUndo->Stack()->canUndo(), [](TCalcora& g) { g.undo(); });
  add(TCalcora::tr("&Redo"), QKeySequence::Redo, FUndo->Stack()->canRedo(), [](TCalcora& g) { g.redo(); });
  Menu.addSeparator();
  add(TCalcora::tr("&Insert row"), QKeySequence(), true,
      [](TCalcora& g) { g.InsertRow(g.Row()); });
  add(TCalcora::tr("&Delete row"), QKeySequence(), LineDeletable(TAxisKind::Rows, q->Row()),
      [](TCalcora& g) { g.DeleteRow(g.Row()); });
  add(TCalcora::tr("Insert c&olumn"), QKeySequence(), true,
      [](TCalcora& g) { g.InsertCol(g.Col()); });
  add(TCalcora::tr("Delete colu&mn"), QKeySequence(), LineDeletable(TAxisKind::Cols, q->Col()),
      [](TCalcora& g) { g.DeleteCol(g.Col()); });
}

void TCalcora::contextMenuEvent(QContextMenuEvent* event) {
  if (Designing() || !d->FUseCellMenu) {
    TStringGrid::contextMenuEvent(event);
    return;
  }
  event->accept();
  QPoint at = event->globalPos();
  const bool shown = Guard([&] {
    const TEventHold hold(*this);
    if (event->reason() == QContextMenuEvent::Mouse) {
      // A click inside the selection keeps it, so that a range can be cut or copied.
      Longint c = 0, r = 0;
      const QPoint p = viewport()->mapFromGlobal(event->globalPos());
      const TGridRect sel = Selection();
      if (MouseToCell(p.x(), p.y(), c, r) &&
          !(c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom))
        MoveCurrent(c, r);  // a refused move leaves the menu on the current cell
    } else {
      const TRect rect = CellRect(Col(), Row());
      at = viewport()->mapToGlobal(QPoint(rect.Left + rect.Width() / 2, rect.Top + rect.Height() / 2));
    }
  });
  if (!shown) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("CellMenu"));
  if (!Guard([&] { d->FillCellMenu(menu); })) return;
  menu.exec(at);
}

bool TCalcora::UseCellMenu() const { return d->FUseCellMenu; }
void TCalcora::SetUseCellMenu(bool v) { d->FUseCellMenu = v; }

}  // namespace calcora
