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

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TStringGrid* grid_;
};

}  // namespace calcora
