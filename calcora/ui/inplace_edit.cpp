// The in-place editor: the TInplaceEdit widget and the grid's editor state.
//
// Sections:
//   1. TInplaceEdit: key routing. The grid decides which keys it takes
//      (EditorForwards) and runs them (HandleKey); text keys pass OnKeyPress first,
//      which may swallow or replace them, then edit the text.
//   2. the grid's editor state: OpenEditor (text from GetEditText) -> each edit ->
//      EditorTextEdited -> SetEditText; Esc -> RestoreAndClose; a move of the current
//      cell -> CloseEditor (the text is stored already); SetCells on the edited cell
//      by code -> SyncEditorFrom.
#include "calcora/ui/inplace_edit.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>

#include "calcora/runtime/text.h"
#include "calcora/ui/guard.h"
#include "calcora/ui/string_grid.h"
#include "calcora/ui/string_grid_p.h"

namespace calcora {

// ===== 1. TInplaceEdit

TInplaceEdit::TInplaceEdit(TStringGrid* grid) : QLineEdit(grid->viewport()), FGrid(grid) {
  setFrame(false);
  setObjectName(QStringLiteral("InplaceEditor"));
  // Part of the grid, not a stop of its own in the tab order: Tab reaches the grid.
  setFocusPolicy(Qt::ClickFocus);
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& text) {
            Guard([&] {
              const TStringGrid::TEventHold hold(*FGrid);
              FGrid->d->EditorTextEdited(text);
            });
          });
  connect(this, &QLineEdit::textChanged, this, &TInplaceEdit::FollowDirection);
}

void TInplaceEdit::FollowDirection() {
  const Qt::LayoutDirection own = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  if (layoutDirection() != own || !testAttribute(Qt::WA_SetLayoutDirection)) setLayoutDirection(own);
  const Qt::Alignment edge = FGrid->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
  if (alignment() != (edge | Qt::AlignAbsolute | Qt::AlignVCenter))
    setAlignment(edge | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void TInplaceEdit::TakeKey(QKeyEvent* event) {
  keyPressEvent(event);
  FGrid->d->declinedKey = nullptr;  // it goes on from the grid, not back to it
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  TStringGridPrivate& d = *FGrid->d;
  d.declinedKey = nullptr;
  // A key whose handling failed has had its error shown: it goes no further.
  const bool completed = Guard([&] {
    const TStringGrid::TEventHold hold(*FGrid);
    Route(event);
  });
  if (!completed) event->accept();
  // An unused key (Shift, F5, Menu...) travels up through the grid, which must not
  // hand it back here.
  if (!event->isAccepted()) d.declinedKey = event;
}

void TInplaceEdit::Route(QKeyEvent* event) {
  TStringGridPrivate& d = *FGrid->d;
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

// ===== 2. the grid's editor state

bool TStringGrid::EditorMode() const { return d->editing; }

void TStringGrid::SetEditorMode(bool on) {
  if (on)
    d->OpenEditor(nullptr);
  else
    d->CloseEditor();
}

QWidget* TStringGrid::InplaceEditor() const { return d->editor; }

void TStringGridPrivate::OpenEditor(const std::string* replacement) {
  if (editing || !(options & goEditing) || q->Designing() || !IsScrollable(current)) return;
  if (!q->CanEditCell(current.X, current.Y)) return;
  if (!editor) editor = new TInplaceEdit(q);
  editor->setFont(q->QWidget::font());
  editCell = current;
  editing = true;
  ScrollInView(current);
  editOriginal = CutText(q->GetEditText(editCell.X, editCell.Y));
  if (!editing) return;  // GetEditText closed it again
  editor->setText(QString::fromStdString(editOriginal));
  PlaceEditor();
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  UpdateCell(editCell);
  if (replacement) {
    editor->setText(QString::fromStdString(*replacement));
    EditorTextEdited(editor->text());
  }
  if (editor) editor->end(false);
}

void TStringGridPrivate::CloseEditor() {
  if (!editing) return;
  editing = false;
  if (editor->hasFocus()) {
    // Focus first comes back to the grid: hiding a focused editor would pass the focus
    // on to the next widget (a Tab move, even).
    closingEditor = true;
    q->setFocus(Qt::OtherFocusReason);
    closingEditor = false;
  }
  editor->hide();
  UpdateCell(editCell);
}

void TStringGridPrivate::PlaceEditor() {
  if (!editing) return;
  const TRect r = q->CellRect(editCell.X, editCell.Y);
  // Scrolled out of view the editor keeps its text and the focus but takes no space.
  editor->setGeometry(r.IsEmpty() ? QRect() : QRect(r.Left, r.Top, r.Width(), r.Height()));
  editor->FollowDirection();
}

void TStringGridPrivate::EditorTextEdited(const QString& text) {
  if (!editing) return;
  std::string value = text.toStdString();
  const std::size_t keep = CutLength(value);
  if (keep < value.size()) {
    // Texts hold 255 characters; the editor shows what is stored, never more.
    value.resize(keep);
    const int caret = editor->cursorPosition();
    const QSignalBlocker block(editor);
    editor->setText(QString::fromStdString(value));
    editor->setCursorPosition(std::min(caret, static_cast<int>(editor->text().size())));
  }
  ScrollInView(editCell);
  const QScopedValueRollback storing(storingEdit, true);
  q->SetEditText(editCell.X, editCell.Y, value);
}

void TStringGridPrivate::RestoreAndClose() {
  if (!editing) return;
  const QString original = QString::fromStdString(editOriginal);
  if (editor->text() != original) {
    editor->setText(original);
    EditorTextEdited(original);
  }
  if (!(options & goAlwaysShowEditor)) CloseEditor();
}

void TStringGridPrivate::SyncEditorFrom(Longint c, Longint r) {
  const QString text = QString::fromStdString(CutText(q->GetEditText(c, r)));
  if (!editing || editor->text() == text) return;
  const QSignalBlocker block(editor);
  editor->setText(text);
}

}  // namespace calcora
