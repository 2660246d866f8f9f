// The main form as it starts: the stored components with their places, captions,
// access keys, Tab order and settings; the headers and the status line; the grid
// and the panel keeping to their edges; the dialogs; File > Exit.
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QUndoStack>
#include <vector>

#include "demo_fixture.h"

namespace calcora::testing {
namespace {

using DemoFormTest = DemoForm;

TEST_F(DemoFormTest, StartsWithNumberedHeadersAndTheStatusLine) {
  for (Longint c = 0; c < 20; ++c) EXPECT_EQ(Grid().Cells(c, 0), std::to_string(c)) << "column " << c;
  for (Longint r = 0; r < 50; ++r) EXPECT_EQ(Grid().Cells(0, r), std::to_string(r)) << "row " << r;
  EXPECT_EQ(Grid().Cells(1, 1), "") << "only the headers are written";
  EXPECT_EQ(Status(), "Col = 0 Row = 0");
  EXPECT_EQ(QApplication::focusWidget(), &Grid()) << "the first control in the Tab order";
}

TEST_F(DemoFormTest, AClickOnACellShowsItsPlaceAndType) {
  ClickCell(3, 5);
  EXPECT_EQ(Grid().Col(), 3);
  EXPECT_EQ(Grid().Row(), 5);
  EXPECT_EQ(Status(), "Col = 3 Row = 5 ctformula");
  // The longer status line is shown whole.
  EXPECT_GE(form->Label2->width(), form->Label2->sizeHint().width());
  EXPECT_EQ(form->Label2->pos(), QPoint(8, 326));

  Grid().SetCellType(2, 3, ctdate);
  ClickCell(2, 3);
  EXPECT_EQ(Status(), "Col = 2 Row = 3 ctdate");
}

TEST_F(DemoFormTest, TheStatusLineFollowsKeyboardMoves) {
  ClickCell(3, 3);
  Grid().SetCellType(4, 3, cttext);
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods{};
    const char* status;
  };
  const TCase cases[] = {
      {.key = Qt::Key_Right, .status = "Col = 4 Row = 3 cttext"},
      {.key = Qt::Key_Down, .status = "Col = 4 Row = 4 ctformula"},
      {.key = Qt::Key_End, .status = "Col = 19 Row = 4 ctformula"},
      {.key = Qt::Key_Home, .status = "Col = 1 Row = 4 ctformula"},
      {.key = Qt::Key_End, .mods = Qt::ControlModifier, .status = "Col = 19 Row = 49 ctformula"},
      {.key = Qt::Key_Up, .status = "Col = 19 Row = 48 ctformula"},
      {.key = Qt::Key_Home, .mods = Qt::ControlModifier, .status = "Col = 1 Row = 1 ctformula"},
  };
  for (const TCase& c : cases) {
    Key(c.key, c.mods);
    EXPECT_EQ(Status(), c.status) << "key " << c.key;
  }
  Key(Qt::Key_PageDown);
  EXPECT_GT(Grid().Row(), 2);
  EXPECT_EQ(Status(), "Col = 1 Row = " + std::to_string(Grid().Row()) + " ctformula");
}

TEST_F(DemoFormTest, TheGridHasTheStoredSettings) {
  TCalcora& g = Grid();
  EXPECT_EQ(g.ColCount(), 20);
  EXPECT_EQ(g.RowCount(), 50);
  EXPECT_EQ(g.FixedCols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.DefaultColWidth(), 64);
  EXPECT_EQ(g.DefaultRowHeight(), 18);
  EXPECT_EQ(g.RowHeights(7), 18);
  EXPECT_EQ(g.Options(), TGridOptions{goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                                      goRangeSelect | goRowMoving | goColMoving | goEditing});
  EXPECT_TRUE(g.DefaultNaming());
  EXPECT_EQ(g.ObjectAlignment(), alfill);
  EXPECT_EQ(g.Showoptions(), ssformulas);
  EXPECT_FALSE(g.ShowZeros());
  EXPECT_EQ(g.CalcOrder(), coRows);
  EXPECT_FALSE(g.CalcOnChange());
  EXPECT_EQ(g.DefaultCellformat(), ffNumber);
  EXPECT_EQ(g.DefaultCellType(), ctformula);
  EXPECT_EQ(g.Decimals(), 2);
  EXPECT_FALSE(g.StretchBitmap());
  EXPECT_EQ(g.DefaultCellAlignment(), taLeftJustify);
  EXPECT_EQ(g.Version(), "3.1");
  // The records were built for the stored size, with the stored defaults.
  EXPECT_EQ(g.CellCount(), 20 * 50);
  ASSERT_NE(g.Cell(19, 49), nullptr);
  EXPECT_EQ(g.Cell(19, 49)->Format, ffNumber);
  EXPECT_EQ(g.Cell(19, 49)->Decimals, 2);
  EXPECT_EQ(g.GetCellType(19, 49), ctformula);
}

struct StoredControl {
  const char* name;
  QRect geometry;  // in its parent's coordinates
  const char* caption = nullptr;
};

TEST_F(DemoFormTest, TheControlsHaveTheirStoredPlacesAndCaptions) {
  const std::vector<StoredControl> controls = {
      {.name = "Calcora1", .geometry = {0, 0, 338, 343}},
      {.name = "Panel1", .geometry = {345, 0, 195, 343}, .caption = ""},
      {.name = "Label1", .geometry = {8, 10, 98, 14}, .caption = "TCalcora Methods"},
      {.name = "ComboBox1", .geometry = {24, 33, 145, 22}, .caption = ""},
      {.name = "Button1", .geometry = {24, 56, 145, 21}, .caption = "&Execute Method"},
      {.name = "Label6", .geometry = {8, 100, 54, 14}, .caption = "Cell &Type:"},
      {.name = "ComboBox3", .geometry = {71, 96, 99, 22}, .caption = ""},
      {.name = "Label3", .geometry = {8, 128, 57, 14}, .caption = "Alignment"},
      {.name = "Bevel1", .geometry = {11, 144, 177, 30}},
      // Qt's radio indicator is wider than the classic one: the three are a little
      // wider, within the same frame, so that their captions show whole.
      {.name = "RadioButton1", .geometry = {19, 150, 46, 17}, .caption = "&Left"},
      {.name = "RadioButton2", .geometry = {67, 150, 54, 17}, .caption = "&Right"},
      {.name = "RadioButton3", .geometry = {123, 150, 61, 17}, .caption = "&Center"},
      {.name = "Label5", .geometry = {8, 194, 42, 14}, .caption = "&Format:"},
      {.name = "ComboBox2", .geometry = {67, 190, 123, 22}, .caption = ""},
      {.name = "Label4", .geometry = {8, 225, 55, 14}, .caption = "&Precision:"},
      {.name = "SpinEdit1", .geometry = {67, 222, 36, 23}, .caption = "0"},
      {.name = "Button2", .geometry = {51, 272, 89, 26}, .caption = "Set Formulas"},
      {.name = "Label2", .geometry = {8, 326, 81, 14}, .caption = "Col = 0 Row = 0"},
  };
  for (const StoredControl& stored : controls) {
    SCOPED_TRACE(stored.name);
    // Each is a component of the form, found by its name.
    TComponent* component = form->FindComponent(stored.name);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->Owner(), form.get());
    auto* widget = dynamic_cast<QWidget*>(component);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), stored.geometry);
    EXPECT_TRUE(widget->isVisible());
    if (stored.caption) {
      auto* control = dynamic_cast<TControl*>(component);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->Caption(), stored.caption);
      if (dynamic_cast<QLabel*>(widget) || dynamic_cast<QAbstractButton*>(widget)) {
        // A pixel of slack: the status line is as wide as its text in the classic face.
        EXPECT_GE(widget->width() + 1, widget->sizeHint().width()) << "the caption shows whole";
      }
    }
  }
  EXPECT_EQ(form->centralWidget()->size(), QSize(540, 343)) << "the client area below the menu";

  EXPECT_EQ(form->Panel1->BevelInner(), bvRaised);
  EXPECT_EQ(form->Panel1->BevelOuter(), bvLowered);
  EXPECT_EQ(form->Label6->FocusControl(), form->ComboBox3);
  EXPECT_EQ(form->Label5->FocusControl(), nullptr) << "Alt+F is the File menu's";
  EXPECT_EQ(form->Label4->FocusControl(), form->SpinEdit1);
  EXPECT_TRUE(form->RadioButton1->Checked());
  EXPECT_FALSE(form->RadioButton2->Checked());
  EXPECT_FALSE(form->RadioButton3->Checked());
  EXPECT_EQ(form->SpinEdit1->MinValue(), 0);
  EXPECT_EQ(form->SpinEdit1->MaxValue(), 20);
  EXPECT_EQ(form->SpinEdit1->Value(), 0);
}

std::vector<std::string> Items(const TComboBox& box) {
  std::vector<std::string> items;
  for (int i = 0; i < box.ItemCount(); ++i) items.push_back(box.Item(i));
  return items;
}

TEST_F(DemoFormTest, TheListsHoldTheirItemsInOrderWithNoneSelected) {
  const std::vector<std::string> methods = {
      "AddCol",          "AddRow",          "ClearBitmap",     "DeleteCol",     "DeleteRow",
      "HideCol",         "HideRow",         "InsertCol",       "InsertRow",     "LockCell",
      "LockCol",         "LockRow",         "MakeButton",      "MakeCheckBox",  "MakeComboBox",
      "MakeNewSheet",    "MakeSpinEdit",    "PutBitMap",       "SetCellBrush",  "SetColBrush",
      "SetRowBrush",     "SetCellFont",     "SetColFont",      "SetRowFont",    "SetCellAlignment",
      "SetColAlignment", "SetRowAlignment", "SetCellFormat",   "SetColFormat",  "SetRowFormat",
      "SetCellType",     "UnlockAllCells"};
  EXPECT_EQ(Items(*form->ComboBox1), methods);
  EXPECT_EQ(Items(*form->ComboBox2),
            (std::vector<std::string>{"ffCurrency", "ffFixed", "ffNumber", "ffGeneral", "ffExponent"}));
  EXPECT_EQ(Items(*form->ComboBox3),
            (std::vector<std::string>{"cttext", "ctformula", "ctdate", "cttime"}));
  for (TComboBox* box : {form->ComboBox1, form->ComboBox2, form->ComboBox3}) {
    EXPECT_EQ(box->ItemIndex(), -1) << box->Name();
    EXPECT_EQ(box->Text(), "") << box->Name();
  }
}

TEST_F(DemoFormTest, TheFormHasItsStoredCaptionFontAndPlace) {
  EXPECT_EQ(form->Name(), "Form1");
  EXPECT_EQ(form->windowTitle(), "TCalcora Component Demo");
  EXPECT_EQ(form->pos(), QPoint(46, 42));
  const QFont font = form->Label1->font();
  EXPECT_EQ(font.pixelSize(), 11);
  EXPECT_TRUE(font.bold());
  // Arial itself, or the face the system puts in its place.
  const QString face = QFontInfo(font).family();
  EXPECT_TRUE(face == "Arial" || face == "Liberation Sans") << face.toStdString();
  EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
  // The grid draws in the form's font too, and its cells start with it.
  EXPECT_EQ(Grid().Font().Name(), "Arial");
  EXPECT_EQ(Grid().Font().Height(), -11);
  EXPECT_EQ(Grid().Font().Style(), TFontStyles{fsBold});
  ASSERT_NE(Grid().Cell(3, 4), nullptr);
  EXPECT_EQ(Grid().Cell(3, 4)->Font, Grid().Font());
}

// The grid takes the window's height and the width left of the panel, with the
// stored form's 7-pixel gap before it; the panel keeps to the right edge.
TEST_F(DemoFormTest, TheGridTakesTheRoomLeftOfThePanelWhenTheFormResizes) {
  const QSize stored = form->size();
  struct Case {
    int dw, dh;
  };
  for (const Case& c : {Case{.dw = 160, .dh = 100}, Case{.dw = -120, .dh = -80}, Case{.dw = 0, .dh = 0}}) {
    SCOPED_TRACE(::testing::Message() << c.dw << " x " << c.dh);
    form->resize(stored.width() + c.dw, stored.height() + c.dh);
    QApplication::processEvents();
    const QSize client = form->centralWidget()->size();
    ASSERT_EQ(client, QSize(540 + c.dw, 343 + c.dh));
    EXPECT_EQ(Grid().geometry(), QRect(0, 0, client.width() - 195 - 7, client.height()));
    EXPECT_EQ(form->Panel1->geometry(), QRect(client.width() - 195, 0, 195, client.height()));
    // The panel's contents keep their places in it.
    EXPECT_EQ(form->Button2->geometry(), QRect(51, 272, 89, 26));
  }
  // Back at the stored size, the grid is where the stored form has it.
  EXPECT_EQ(Grid().geometry(), QRect(0, 0, 338, 343));
}

// The control that has the focus, or whose part (an edit field) has it.
QWidget* FocusedControl(const TForm1& form) {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (dynamic_cast<TComponent*>(w) && w != &form) return w;
  return nullptr;
}

TEST_F(DemoFormTest, TabVisitsTheControlsInTheStoredOrder) {
  // Qt enters a group of radio buttons at its checked one, as the classic desktop does.
  const std::vector<QWidget*> expected = {form->ComboBox1,    form->Button1,   form->ComboBox3,
                                          form->RadioButton1, form->ComboBox2, form->SpinEdit1,
                                          form->Button2,      &Grid()};
  std::vector<QWidget*> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Key(Qt::Key_Tab);
    visited.push_back(FocusedControl(*form));
  }
  EXPECT_EQ(visited, expected);
}

// Found by use: Tab pressed while typing into a cell seemed to do nothing (the editor
// is made on demand, so it stood last in the window's focus chain and Tab wrapped round
// to the grid). Without the tabs option Tab leaves the grid for the next control; what
// was typed stays in the cell.
TEST_F(DemoFormTest, TabWhileTypingLeavesTheGridForTheNextControl) {
  ClickCell(1, 2);
  Type("=A1*(2+3)");
  ASSERT_TRUE(Grid().EditorMode());
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusedControl(*form), form->ComboBox1);
  EXPECT_EQ(Grid().Cells(1, 2), "=A1*(2+3)");
  ClickCell(1, 3);
  Type("7");
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusedControl(*form), form->Button2) << "Shift+Tab from the grid's own place";
  EXPECT_EQ(Grid().Cells(1, 3), "7");
}

TEST_F(DemoFormTest, AccessKeysReachTheirControls) {
  // A label's access key focuses its control.
  Key(Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(FocusedControl(*form), form->ComboBox3);
  Key(Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(FocusedControl(*form), form->SpinEdit1);
  // A button's presses it; Qt shows the press briefly before it acts.
  const auto checks = [](TRadioButton* button) {
    return QTest::qWaitFor([button] { return button->Checked(); }, 2000);
  };
  Key(Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(checks(form->RadioButton2));
  EXPECT_FALSE(form->RadioButton1->Checked()) << "the three are one group";
  Key(Qt::Key_C, Qt::AltModifier);
  EXPECT_TRUE(checks(form->RadioButton3));
  Key(Qt::Key_L, Qt::AltModifier);
  EXPECT_TRUE(checks(form->RadioButton1));
  QSignalSpy pressed(form->Button1, &QPushButton::clicked);
  Key(Qt::Key_E, Qt::AltModifier);
  EXPECT_TRUE(pressed.count() == 1 || pressed.wait(2000));
  // Alt+F is the File menu's alone, every time it is pressed.
  for (int press = 0; press < 2; ++press) {
    QWidget* before = FocusedControl(*form);
    Key(Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->File1->isVisible(); }, 2000)) << "press " << press;
    EXPECT_NE(FocusedControl(*form), form->ComboBox2);
    QTest::keyClick(form->File1, Qt::Key_Escape);
    QTest::keyClick(Focused(), Qt::Key_Escape);  // out of the menu bar as well
    EXPECT_TRUE(QTest::qWaitFor([&] { return FocusedControl(*form) == before; }, 2000)) << "press " << press;
  }
}

TEST_F(DemoFormTest, TheDialogsAreSetUpForTheMethods) {
  ASSERT_NE(form->ColorDialog1, nullptr);
  ASSERT_NE(form->FontDialog1, nullptr);
  ASSERT_NE(form->OpenDialog1, nullptr);
  EXPECT_FALSE(form->ColorDialog1->isVisible());

  const QFont font = form->FontDialog1->currentFont();
  EXPECT_EQ(QFontInfo(font).pixelSize(), 13);
  EXPECT_FALSE(font.bold());
  EXPECT_FALSE(font.italic());
  EXPECT_FALSE(font.underline());
  EXPECT_FALSE(font.strikeOut());

  EXPECT_EQ(form->OpenDialog1->nameFilters(), QStringList{"Bitmap Files (*.bmp)"});
  EXPECT_EQ(form->OpenDialog1->defaultSuffix(), "bmp");
  EXPECT_EQ(form->OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(form->OpenDialog1->fileMode(), QFileDialog::ExistingFile);
}

TEST_F(DemoFormTest, FileExitAndCtrlXOutsideTheGridEndTheMessageLoop) {
  ASSERT_EQ(form->menuBar(), form->MainMenu1);
  ASSERT_EQ(form->MainMenu1->actions().size(), 2);
  EXPECT_EQ(form->MainMenu1->actions().front()->text(), "&File");
  // Open... and Save As..., a separator, then Exit last.
  ASSERT_EQ(form->File1->actions().size(), 4);
  EXPECT_EQ(form->File1->actions()[0], form->Open1);
  EXPECT_EQ(form->File1->actions()[1], form->SaveAs1);
  EXPECT_TRUE(form->File1->actions()[2]->isSeparator());
  EXPECT_EQ(form->File1->actions().back(), form->Exit1);
  EXPECT_EQ(form->Exit1->text(), "E&xit");
  EXPECT_EQ(form->Exit1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));

  // A safety net: a loop that does not end fails the test instead of hanging it.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(10000);
  // In the grid Ctrl+X cuts the selection; the program goes on.
  Grid().SetCellText(1, 1, "5");
  Grid().setFocus();
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Grid().Cells(1, 1), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "5.00\n");
  form->Button2->setFocus();
  QTimer::singleShot(0, &Grid(), [this] { Key(Qt::Key_X, Qt::ControlModifier); });
  EXPECT_EQ(QCoreApplication::exec(), 0);

  QTimer::singleShot(0, form->Exit1, [this] { form->Exit1->trigger(); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

// The Edit menu beside File: the usual commands and keys, acting on the grid from
// wherever the focus is in the window.
TEST_F(DemoFormTest, EditMenuActsOnTheGrid) {
  auto* edit = form->findChild<QMenu*>("Edit1");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(form->MainMenu1->actions().at(1), edit->menuAction());
  EXPECT_EQ(edit->title(), "E&dit");
  Grid().UndoStack()->clear();
  std::vector<std::string> items;
  for (QAction* a : edit->actions())
    if (!a->isSeparator())
      items.push_back(a->text().toStdString() + " " + a->shortcut().toString().toStdString() +
                      (a->isEnabled() ? "" : " (off)"));
  EXPECT_EQ(items, (std::vector<std::string>{"&Undo Ctrl+Z (off)", "&Redo Ctrl+Y (off)",
                                             "Cu&t Shift+Del", "&Copy Ctrl+C", "&Paste Ctrl+V",
                                             "&Delete Del", "Select &All Ctrl+A"}));
  Grid().SetCellText(2, 2, "7");
  Grid().SetSelection({2, 2, 2, 2});
  form->Button2->setFocus();  // the panel has the keyboard: the menu's keys act
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "7.00\n");
  Grid().MoveCurrent(3, 2);
  form->Button2->setFocus();
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Grid().Cells(3, 2), "7.00");
  EXPECT_EQ(QApplication::focusWidget(), &Grid()) << "the grid gets the keyboard back";
  form->findChild<QAction*>("SelectAll1")->trigger();
  EXPECT_EQ(Grid().Selection(), (TGridRect{1, 1, 19, 49}));
  form->findChild<QAction*>("Delete1")->trigger();
  EXPECT_EQ(Grid().Cells(2, 2), "");
  EXPECT_EQ(Grid().Cells(3, 2), "");
  // Undo and Redo follow the grid's steps; their keys act from the panel too.
  auto* undo = form->findChild<QAction*>("Undo1");
  auto* redo = form->findChild<QAction*>("Redo1");
  ASSERT_TRUE(undo->isEnabled());
  EXPECT_EQ(undo->text(), "&Undo Clear");
  form->Button2->setFocus();
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Grid().Cells(2, 2), "7.00");
  EXPECT_EQ(Grid().Cells(3, 2), "7.00");
  EXPECT_EQ(QApplication::focusWidget(), &Grid());
  ASSERT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(Grid().Cells(2, 2), "");
}

}  // namespace
}  // namespace calcora::testing
