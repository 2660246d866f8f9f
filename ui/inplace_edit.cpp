// TInplaceEdit: key routing between the editor and its grid. The grid's private
// part decides which keys it takes (EditorForwards) and runs them (HandleKey);
// text keys pass OnKeyPress first, which may swallow or replace them.
#include "ui/inplace_edit.h"

#include <QKeyEvent>

#include "ui/string_grid.h"
#include "ui/string_grid_p.h"

namespace calcora {

TInplaceEdit::TInplaceEdit(TStringGrid* grid) : QLineEdit(grid->viewport()), grid_(grid) {
  setFrame(false);
  setObjectName(QStringLiteral("InplaceEditor"));
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& text) { grid_->d->EditorTextEdited(text); });
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  TStringGridPrivate& d = *grid_->d;
  if (d.EditorForwards(*event)) {
    if (!d.HandleKey(event)) QLineEdit::keyPressEvent(event);
    return;
  }
  char32_t key = 0;
  if (!d.FireKeyPress(event, key)) {
    event->accept();  // swallowed by OnKeyPress
    return;
  }
  const QString text = event->text();
  if (key != 0 && (text.isEmpty() || text.toUcs4().value(0) != key)) {
    // OnKeyPress replaced the character: edit with the replacement instead.
    const char32_t chars[1] = {key};
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(),
                       QString::fromUcs4(chars, 1), event->isAutoRepeat(), event->count());
    QLineEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
    return;
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace calcora
