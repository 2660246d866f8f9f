// TForm1: the demonstration program's main form. It is built from its stored form
// description (unit1.ui): the worksheet grid on the left, the panel of methods and
// settings on the right, the File menu. The form owns its controls as components;
// they are its public members, named as the stored form names them.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <optional>
#include <string>

#include "calcora/calcora.h"
#include "calcora/ui/component.h"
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
  // File > Open... and File > Save As...: sheets (Calcora sheet, XLSX, ODS to open
  // only, CSV).
  QFileDialog* OpenSheetDialog1 = nullptr;
  QFileDialog* SaveSheetDialog1 = nullptr;

  // --- event handlers ---
  // OnCreate: writes the header texts.
  void FormCreate();
  // File > Open... (Ctrl+O): the chosen sheet file replaces the grid's sheet. A file
  // that cannot be read raises EFileError, whose message the application shows; the
  // sheet then stays as it was.
  void Open1Click();
  // File > Save As... (Ctrl+Shift+S): the sheet saved in the format of the chosen
  // filter (or the name's extension).
  void SaveAs1Click();
  // File > Exit (Ctrl+X while the grid does not have the focus; in the grid Ctrl+X
  // cuts): ends the message loop.
  void Exit1Click();
  // The grid's OnClick: the status line shows the current cell and its type.
  void Calcora1Click();
  // The grid's OnCellTypeViol: an entry of another kind changes the cell's type to it.
  void Calcora1CellTypeViol(Longint icol, Longint irow, Tctype Celltype, Tctype CellEntrytype,
                            const std::string& cellstring, std::string& NewCellstring,
                            bool& changecelltype);

  // "Execute Method": runs the grid method picked in ComboBox1 on the current cell,
  // column or row, with the panel's settings and the dialogs' answers. Nothing is
  // picked, or a dialog is cancelled: nothing happens. Platform errors (a file that
  // is not a readable picture) propagate to the caller.
  void Button1Click();
  // "Set Formulas": the numbers 1 to 10 in column 1 with their sum below, and
  // column 2 repeating column 1 through formulas with its own sum.
  void Button2Click();

  // Row 0 shows each column's number, 0 to ColCount - 1 (grid texts only).
  void SetColumnHeaders();
  // Column 0 shows each row's number, 0 to RowCount - 1 (grid texts only).
  void SetRowHeaders();

  // --- the panel's settings, as the methods take them ---
  // Left, Right or Center by the radio button that is checked (Center when none is).
  TAlignment SelectedAlignment() const;
  // The precision spin edit's value.
  std::int16_t SelectedDecimals() const;
  // The format named by the item picked in ComboBox2; ffGeneral when none is.
  TFloatFormat SelectedFormat() const;
  // The cell type named by the item picked in ComboBox3; none when nothing is.
  std::optional<Tctype> SelectedCellType() const;

  // --- the dialogs, run modally; nothing when cancelled ---
  std::optional<TBrush> ChooseBrush();
  std::optional<TFont> ChooseFont();
  std::optional<std::string> ChooseBitmapFile();

 private:
  void PlaceWindow();
  void SetUpDialogs();
  void BindEvents();
  // Runs a button's handler from its click; an error it raises goes to the
  // application's handler (a message box), and the form goes on.
  void RunFromClick(void (TForm1::*handler)());
};

}  // namespace calcora
