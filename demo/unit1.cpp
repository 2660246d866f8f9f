// TForm1: the demonstration program's main form.
//
// Sections:
//   1. Construction — the stored form, the window's place, the dialogs, the events.
//   2. Headers — the numbers in row 0 and column 0.
//   3. Event handlers — the status line, type violations, File > Exit.
// The two buttons' actions are in unit1_actions.cpp.
//
// Call flow: TForm1() → setupUi (every component from unit1.ui, settings included)
// → PlaceWindow → SetUpDialogs → BindEvents → FormCreate → SetColumnHeaders,
// SetRowHeaders. Later: a click on the grid → Calcora1Click; an entry of another
// kind → Calcora1CellTypeViol; File > Open... and Save As... → RunFromClick → Open1Click
// and SaveAs1Click; File > Exit, or Ctrl+X outside the grid → Exit1Click; a click on
// Button1 or Button2 → RunFromClick → Button1Click or Button2Click.
#include "demo/unit1.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QMenuBar>
#include <QMessageBox>

#include <algorithm>
#include <functional>

#include "demo/edit_menu.h"
#include "calcora/ui/controls.h"
#include "calcora/ui/graphics.h"
#include "calcora/ui/guard.h"

namespace calcora {

namespace {

// The window's place and its client area (below the menu): the grid and the panel
// side by side, as the stored form lays them out.
constexpr int FormLeft = 46;
constexpr int FormTop = 42;
constexpr int ClientWidth = 540;
constexpr int ClientHeight = 343;

// The form's font; every component takes it unless it has its own.
TFont FormFont() {
  TFont font;
  font.SetName("Arial");  // fontconfig maps it to a metric-compatible face where missing
  font.SetHeight(-11);
  font.SetStyle(fsBold);
  font.SetColor(clBlack);
  return font;
}

// Keeps the grid as high as the client area and as wide as the room left of the
// panel (which keeps to the right edge), less the gap the stored form leaves between
// them, whenever the client area changes size.
class TGridBesidePanel : public QObject {
 public:
  TGridBesidePanel(QWidget* client, QWidget* grid, QWidget* panel, int gap)
      : QObject(client), FClient(client), FGrid(grid), FPanel(panel), FGap(gap) {
    client->installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Fit();
    return false;
  }

 private:
  void Fit() {
    const QRect area = FClient->contentsRect();
    FGrid->setGeometry(area.left(), area.top(), std::max(0, area.width() - FPanel->width() - FGap),
                       area.height());
  }

  QWidget* FClient;
  QWidget* FGrid;
  QWidget* FPanel;
  int FGap;
};

const char* CellTypeSuffix(Tctype type) {
  switch (type) {
    case cttext: return " cttext";
    case ctformula: return " ctformula";
    case ctdate: return " ctdate";
    case cttime: return " cttime";
    case ctnone:
    case ctobject: break;
  }
  return "";
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. Construction
// ---------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  // Set before the components exist, so that they are made (and sized) in it.
  const TFont font = FormFont();
  setFont(font.ToQFont());
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, ToQColor(font.Color()));
  setPalette(palette);

  BindObjectName(this);  // the stored form names it Form1
  setupUi(this);
  // The grid sets a font of its own when it is made; it draws in the form's, as the
  // other components do (its cell records copy it when they are built, at first show).
  Calcora1->SetFont(font);
  // The grid takes what the panel, which keeps to the right edge (stored), leaves.
  new TGridBesidePanel(centralWidget(), Calcora1, Panel1, ClientWidth - Panel1->width() - Calcora1->width());
  PlaceWindow();
  SetUpDialogs();
  BindEvents();
  Calcora1->setFocus();  // the first control in the Tab order starts with the focus
  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::PlaceWindow() {
  move(FormLeft, FormTop);
  resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

void TForm1::SetUpDialogs() {
  ColorDialog1 = new QColorDialog(this);
  ColorDialog1->setObjectName("ColorDialog1");

  // A "System"-like font: the system's general face, 13 pixels high, no style. Its
  // colour is window text, which is what a font taken from the dialog gets; the
  // dialog sets no size limits.
  TFont dialogFont;
  dialogFont.SetName(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString());
  dialogFont.SetHeight(-13);
  dialogFont.SetStyle(0);
  dialogFont.SetColor(clWindowText);
  FontDialog1 = new QFontDialog(dialogFont.ToQFont(), this);
  FontDialog1->setObjectName("FontDialog1");

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setNameFilter("Bitmap Files (*.bmp)");
  OpenDialog1->setDefaultSuffix("bmp");

  const QStringList sheets = {"Calcora sheets (*.calcora)", "XLSX workbooks (*.xlsx)",
                              "ODS spreadsheets (*.ods)", "CSV files (*.csv)"};
  OpenSheetDialog1 = new QFileDialog(this, "Open");
  OpenSheetDialog1->setObjectName("OpenSheetDialog1");
  OpenSheetDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenSheetDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenSheetDialog1->setNameFilters(QStringList{"Sheets (*.calcora *.xlsx *.ods *.csv)"} + sheets);
  SaveSheetDialog1 = new QFileDialog(this, "Save As");
  SaveSheetDialog1->setObjectName("SaveSheetDialog1");
  SaveSheetDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveSheetDialog1->setNameFilters({sheets[0], sheets[1], sheets[3]});
  SaveSheetDialog1->setDefaultSuffix("calcora");
  connect(SaveSheetDialog1, &QFileDialog::filterSelected, SaveSheetDialog1, [this](const QString& filter) {
    // The suffix a name without one gets follows the chosen format.
    const qsizetype star = filter.indexOf("*.");
    SaveSheetDialog1->setDefaultSuffix(filter.mid(star + 2, filter.indexOf(')') - star - 2));
  });
}

void TForm1::BindEvents() {
  Calcora1->OnClick = std::bind_front(&TForm1::Calcora1Click, this);
  Calcora1->OnCellTypeViol = std::bind_front(&TForm1::Calcora1CellTypeViol, this);
  Button1->OnClick = [this] { RunFromClick(&TForm1::Button1Click); };
  Button2->OnClick = [this] { RunFromClick(&TForm1::Button2Click); };
  connect(Open1, &QAction::triggered, this, [this] { RunFromClick(&TForm1::Open1Click); });
  connect(SaveAs1, &QAction::triggered, this, [this] { RunFromClick(&TForm1::SaveAs1Click); });
  connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
  AddEditMenu(*MainMenu1, *Calcora1);
}

void TForm1::RunFromClick(void (TForm1::*handler)()) {
  Guard([&] { (this->*handler)(); });
  // The user works in the grid: typing goes on in its current cell, and what the
  // action changed shows at once. A dialog the action ran had the activation; not
  // every platform hands it back to the form when the dialog closes.
  if (!isActiveWindow()) activateWindow();
  Calcora1->setFocus();
  Calcora1->Invalidate();
}

void TForm1::FormCreate() {
  SetColumnHeaders();
  SetRowHeaders();
}

// ---------------------------------------------------------------------------
// 2. Headers
// ---------------------------------------------------------------------------

void TForm1::SetColumnHeaders() {
  for (Longint c = 0; c < Calcora1->ColCount(); ++c) Calcora1->SetCells(c, 0, std::to_string(c));
}

void TForm1::SetRowHeaders() {
  for (Longint r = 0; r < Calcora1->RowCount(); ++r) Calcora1->SetCells(0, r, std::to_string(r));
}

// ---------------------------------------------------------------------------
// 3. Event handlers
// ---------------------------------------------------------------------------

void TForm1::Calcora1Click() {
  const Longint col = Calcora1->Col();
  const Longint row = Calcora1->Row();
  Label2->SetCaption("Col = " + std::to_string(col) + " Row = " + std::to_string(row) +
                     CellTypeSuffix(Calcora1->GetCellType(col, row)));
  // The status line keeps its place and grows with its text.
  Label2->resize(Label2->sizeHint().width(), Label2->height());
}

void TForm1::Calcora1CellTypeViol(Longint, Longint, Tctype, Tctype, const std::string&,
                                  std::string&, bool& changecelltype) {
  changecelltype = true;
}

void TForm1::Open1Click() {
  if (OpenSheetDialog1->exec() != QDialog::Accepted || OpenSheetDialog1->selectedFiles().isEmpty()) return;
  const QString file = OpenSheetDialog1->selectedFiles().front();
  const TFileReport report = Calcora1->LoadFromFile(file);
  // A sheet of another program has no header texts of its own where the grid grew.
  if (FileFormatOf(file) != TFileFormat::CalcoraSheet) {
    SetColumnHeaders();
    SetRowHeaders();
  }
  if (!report.Notes.empty()) QMessageBox::information(this, windowTitle(), QString::fromStdString(report.Notes));
}

void TForm1::SaveAs1Click() {
  if (SaveSheetDialog1->exec() != QDialog::Accepted || SaveSheetDialog1->selectedFiles().isEmpty()) return;
  const TFileReport report = Calcora1->SaveToFile(SaveSheetDialog1->selectedFiles().front());
  if (!report.Notes.empty()) QMessageBox::information(this, windowTitle(), QString::fromStdString(report.Notes));
}

void TForm1::Exit1Click() { QCoreApplication::exit(0); }

}  // namespace calcora
