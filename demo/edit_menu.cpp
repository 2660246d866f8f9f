/*
 * Builds a menu and wires its entries to the grid. The clipboard, delete and select commands are
 * new actions that call a member function of the grid, while undo and redo come ready-made from
 * its undo stack. Both kinds then give the grid the focus.
 */
#include "demo/edit_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUndoStack>

#include "calcora/calcora.h"
#include "calcora/ui/guard.h"

namespace calcora {

QMenu* AddEditMenu(QMenuBar& Bar, TCalcora& Grid) {
  auto* menu = new QMenu(QStringLiteral("E&dit"), &Bar);
  menu->setObjectName(QStringLiteral("Edit1"));
  const QPointer<TCalcora> grid(&Grid);
  auto add = [&](const char* name, const QString& text, const QKeySequence& keys,
                 void (TCalcora::*command)()) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // With the grid as context object, Qt drops the connection when the grid is destroyed.
    QObject::connect(action, &QAction::triggered, &Grid, [grid, command] {
      if (!grid) return;
      Guard([&] { ((*grid).*command)(); });
      grid->setFocus();
    });
  };
  // Undo and Redo are the grid's stack's own actions: enabled only where they can act,
  // named after the step they take back or bring again.
  auto step = [&](const char* name, QAction* action, const QList<QKeySequence>& keys) {
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    // Qt runs slots in connection order and the stack connected its own first, so the focus moves
    // after the step is undone or redone.
    QObject::connect(action, &QAction::triggered, &Grid, [grid] {
      if (grid) grid->setFocus();
    });
    menu->addAction(action);
  };
  step("Undo1", Grid.UndoStack()->createUndoAction(menu, QStringLiteral("&Undo")),
       QKeySequence::keyBindings(QKeySequence::Undo));
  // The menu shows the first key listed, Ctrl+Y.
  step("Redo1", Grid.UndoStack()->createRedoAction(menu, QStringLiteral("&Redo")),
       {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
  menu->addSeparator();
  add("Cut1", QStringLiteral("Cu&t"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), &TCalcora::cut);
  add("Copy1", QStringLiteral("&Copy"), QKeySequence::Copy, &TCalcora::copy);
  add("Paste1", QStringLiteral("&Paste"), QKeySequence::Paste, &TCalcora::paste);
  add("Delete1", QStringLiteral("&Delete"), QKeySequence::Delete, &TCalcora::clearSelectedCells);
  menu->addSeparator();
  add("SelectAll1", QStringLiteral("Select &All"), QKeySequence::SelectAll, &TCalcora::selectAll);
  // addMenu takes no ownership; Bar owns the menu as its parent.
  Bar.addMenu(menu);
  return menu;
}

}  // namespace calcora
