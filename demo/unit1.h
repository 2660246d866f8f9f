// TForm1: the demonstration program's main form. It is built from its stored form
// description (unit1.ui): the worksheet grid on the left, the panel of methods and
// settings on the right, the File menu. The form owns its controls as components;
// they are its public members, named as the stored form names them.
#pragma once

#include <QMainWindow>
#include <string>

#include "calcora/calcora.h"
#include "ui/component.h"
#include "ui_unit1.h"

class QColorDialog;
class QFileDialog;
class QFontDialog;

namespace calcora {

class TForm1 : public QMainWindow, public TComponent, public Ui_TForm1 {
  Q_OBJECT

 public:
  // Builds the form and its components from the stored description, binds their
  // events, places the window and runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The platform's dialogs the panel's methods use, set up once: colours, fonts
  // ("System"-like, 13 pixels high, window-text colour) and bitmap files.
  QColorDialog* ColorDialog1 = nullptr;
  QFontDialog* FontDialog1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;

  // --- event handlers ---
  // OnCreate: writes the header texts.
  void FormCreate();
  // File > Exit (Ctrl+X): ends the application's message loop.
  void Exit1Click();
  // The grid's OnClick: the status line shows the current cell and its type.
  void Calcora1Click();
  // The grid's OnCellTypeViol: an entry of another kind changes the cell's type to it.
  void Calcora1CellTypeViol(Longint icol, Longint irow, Tctype Celltype, Tctype CellEntrytype,
                            const std::string& cellstring, std::string& NewCellstring,
                            bool& changecelltype);

  // Row 0 shows each column's number, 0 to ColCount - 1 (grid texts only).
  void SetColumnHeaders();
  // Column 0 shows each row's number, 0 to RowCount - 1 (grid texts only).
  void SetRowHeaders();

 private:
  void PlaceWindow();
  void SetUpDialogs();
  void BindEvents();
};

}  // namespace calcora
