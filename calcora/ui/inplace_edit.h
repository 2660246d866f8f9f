// TInplaceEdit: the grid's in-place editor, a frameless line edit laid over the
// current cell. Navigation keys go to the grid; every other key edits the text, and
// the grid stores each change through SetEditText.
#pragma once

#include <QLineEdit>

namespace calcora {

class TStringGrid;

class TInplaceEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TInplaceEdit(TStringGrid* grid);

  // Handles a key the grid received while this editor is open. A key the editor has
  // no use for is left ignored, for the grid's parent to see.
  void TakeKey(QKeyEvent* event);
  // Keeps the text at the cell's leading edge (the right one in a right-to-left grid)
  // and running in its own direction, as the cells draw it: a number reads left to
  // right in a right-to-left grid too.
  void FollowDirection();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Route(QKeyEvent* event);  // to the grid's navigation, OnKeyPress or the text

  TStringGrid* FGrid;
};

}  // namespace calcora
