#include "demo/edit_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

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
    if (!command) {
      action->setEnabled(false);
      return;
    }
    QObject::connect(action, &QAction::triggered, &Grid, [grid, command] {
      if (!grid) return;
      Guard([&] { ((*grid).*command)(); });
      grid->setFocus();
    });
  };
  add("Undo1", QStringLiteral("&Undo"), QKeySequence::Undo, nullptr);
  add("Redo1", QStringLiteral("&Redo"), QKeySequence::Redo, nullptr);
  menu->addSeparator();
  add("Cut1", QStringLiteral("Cu&t"), QKeySequence(Qt::SHIFT | Qt::Key_Delete), &TCalcora::cut);
  add("Copy1", QStringLiteral("&Copy"), QKeySequence::Copy, &TCalcora::copy);
  add("Paste1", QStringLiteral("&Paste"), QKeySequence::Paste, &TCalcora::paste);
  add("Delete1", QStringLiteral("&Delete"), QKeySequence::Delete, &TCalcora::clearSelectedCells);
  menu->addSeparator();
  add("SelectAll1", QStringLiteral("Select &All"), QKeySequence::SelectAll, &TCalcora::selectAll);
  Bar.addMenu(menu);
  return menu;
}

}  // namespace calcora
