// "Set Formulas", the header numbers written again after the row and column
// methods, the panel's settings as the methods take them, and the cases where
// "Execute Method" does nothing.
#include <QLineEdit>

#include "demo_panel.h"

namespace calcora::testing {
namespace {

using DemoActionsTest = DemoPanel;

TEST_F(DemoActionsTest, SetFormulasFillsTwoColumnsWithNumbersAndSums) {
  TCalcora& g = Grid();
  Click(form->Button2);
  for (Longint r = 1; r <= 10; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const std::string shown = std::to_string(r) + ".00";
    EXPECT_EQ(g.Cells(1, r), shown);
    EXPECT_EQ(g.Cells(2, r), shown);
    EXPECT_EQ(g.Cell(2, r)->Formula, "=a" + std::to_string(r)) << "column 2 refers to column 1";
    EXPECT_EQ(g.Cell(1, r)->Alignment, taRightJustify);
    EXPECT_EQ(g.Cell(2, r)->Alignment, taRightJustify);
    EXPECT_EQ(g.GetCellType(1, r), ctformula);
  }
  EXPECT_EQ(g.Cells(1, 11), "55.00");
  EXPECT_EQ(g.Cell(1, 11)->Formula, "=a1+a2+a3+a4+a5+a6+a7+a8+a9+a10");
  EXPECT_EQ(g.Cells(2, 11), "55.00");
  EXPECT_EQ(g.Cell(2, 11)->Formula, "=b1+b2+b3+b4+b5+b6+b7+b8+b9+b10");
  EXPECT_EQ(g.Cell(3, 1)->Alignment, taLeftJustify) << "only the two columns";
  EXPECT_EQ(g.Cells(3, 1), "");
  EXPECT_TRUE(ShownErrors().empty());

  // The grid has the keyboard again: typing goes on in the current cell.
  ASSERT_TRUE(QTest::qWaitFor([&g] { return QApplication::focusWidget() == &g; }, 2000));
  ASSERT_EQ(g.Col(), 1);
  ASSERT_EQ(g.Row(), 1);
  TypeText(&g, "7");
  PressKey(&g, Qt::Key_Down);
  EXPECT_EQ(g.Cells(1, 1), "7.00");
}

// Which header texts the demo writes again after a row or column method: row 0 with
// each column's number, column 0 with each row's.
struct HeaderCase {
  const char* method;
  bool columnNumbers;  // row 0 rewritten
  bool rowNumbers;     // column 0 rewritten
};

TEST_F(DemoActionsTest, HeadersAreWrittenAgainOnlyAfterTheirMethods) {
  const HeaderCase cases[] = {
      {.method = "AddRow", .columnNumbers = false, .rowNumbers = false},
      {.method = "DeleteRow", .columnNumbers = false, .rowNumbers = false},
      {.method = "InsertRow", .columnNumbers = false, .rowNumbers = true},
      {.method = "AddCol", .columnNumbers = true, .rowNumbers = true},
      {.method = "DeleteCol", .columnNumbers = true, .rowNumbers = true},
      {.method = "InsertCol", .columnNumbers = true, .rowNumbers = true},
  };
  TCalcora& g = Grid();
  for (const HeaderCase& h : cases) {
    SCOPED_TRACE(h.method);
    // Marks in place of the numbers show which headers were written again.
    for (Longint c = 1; c < g.ColCount(); ++c) g.SetCells(c, 0, "x");
    for (Longint r = 1; r < g.RowCount(); ++r) g.SetCells(0, r, "y");
    ClickCell(2, 3);
    Execute(h.method);
    for (Longint c = 1; c < g.ColCount(); ++c)
      ASSERT_EQ(g.Cells(c, 0), h.columnNumbers ? std::to_string(c) : "x") << "column " << c;
    // Not written again, column 0 keeps what the row method left there: the marks
    // above the change, the texts the moved rows brought (or none) below it.
    for (Longint r = 1; r < g.RowCount(); ++r) {
      if (h.rowNumbers)
        ASSERT_EQ(g.Cells(0, r), std::to_string(r)) << "row " << r;
      else
        ASSERT_NE(g.Cells(0, r), std::to_string(r)) << "row " << r;
    }
    EXPECT_EQ(g.Cells(0, 1), h.rowNumbers ? "1" : "y");
  }
}

TEST_F(DemoActionsTest, TypingGoesOnInTheCellBeingEditedAfterAMethod) {
  TCalcora& g = Grid();
  ClickCell(2, 2);
  TypeText(&g, "12");
  Execute("LockRow");
  ASSERT_TRUE(QTest::qWaitFor([&g] { return g.isAncestorOf(QApplication::focusWidget()) ||
                                            QApplication::focusWidget() == &g; }, 2000));
  TypeText(&g, "3");
  PressKey(&g, Qt::Key_Down);
  EXPECT_EQ(g.Cells(2, 2), "123.00");
  EXPECT_TRUE(g.Cell(2, 2)->Locked) << "the method ran";
}

TEST_F(DemoActionsTest, EachFormatItemPassesTheFormatItNames) {
  struct FormatItem {
    const char* item;
    TFloatFormat format;
  };
  const FormatItem items[] = {{.item = "ffCurrency", .format = ffCurrency},
                              {.item = "ffFixed", .format = ffFixed},
                              {.item = "ffNumber", .format = ffNumber},
                              {.item = "ffGeneral", .format = ffGeneral},
                              {.item = "ffExponent", .format = ffExponent}};
  Longint row = 1;
  for (const FormatItem& f : items) {
    SCOPED_TRACE(f.item);
    PickItem(form->ComboBox2, f.item);
    ClickCell(2, row);
    Execute("SetCellFormat");
    EXPECT_EQ(Grid().Cell(2, row)->Format, f.format);
    ++row;
  }
}

TEST_F(DemoActionsTest, WithNoFormatPickedTheFormatMethodsPassGeneral) {
  StepPrecisionUp(4);
  ClickCell(2, 2);
  TypeText(&Grid(), "2.5");
  Execute("SetCellFormat");
  EXPECT_EQ(Grid().Cell(2, 2)->Format, ffGeneral);
  EXPECT_EQ(Grid().Cell(2, 2)->Decimals, 4) << "the call still happens, with the precision";
  EXPECT_EQ(Grid().Cells(2, 2), "2.5");
}

TEST_F(DemoActionsTest, EachRadioButtonPassesItsAlignment) {
  struct Radio {
    TRadioButton* TForm1::*button;
    TAlignment alignment;
  };
  // Left last: checking it again after another shows it is read, not assumed.
  const Radio radios[] = {{.button = &TForm1::RadioButton2, .alignment = taRightJustify},
                          {.button = &TForm1::RadioButton3, .alignment = taCenter},
                          {.button = &TForm1::RadioButton1, .alignment = taLeftJustify}};
  Grid().SetCellAlignment(4, 4, taCenter);
  for (const Radio& radio : radios) {
    SCOPED_TRACE(static_cast<int>(radio.alignment));
    Click(form.get()->*radio.button);
    ClickCell(4, 4);
    Execute("SetCellAlignment");
    EXPECT_EQ(Grid().Cell(4, 4)->Alignment, radio.alignment);
  }
}

// Found by use: typing the method run last into the list again and pressing Execute
// did nothing.
TEST_F(DemoActionsTest, AMethodTypedIntoTheListRunsEachTimeItIsExecuted) {
  ClickCell(3, 4);
  const Longint rows = Grid().RowCount();
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE(time);
    QLineEdit* edit = form->ComboBox1->lineEdit();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    TypeText(edit, "InsertRow");
    PressKey(edit, Qt::Key_Return);
    PressExecute();
    EXPECT_EQ(Grid().RowCount(), rows + time);
  }
}

// A combo box and a spin edit made in one cell: coming back to the cell gives the
// keyboard to the combo box (the first of the two), and what is typed goes into it.
TEST_F(DemoActionsTest, ACellWithAComboBoxAndASpinEditCanBeLeftAndEnteredAgain) {
  TCalcora& g = Grid();
  ClickCell(3, 4);
  Execute("MakeComboBox");
  Execute("MakeSpinEdit");
  ASSERT_TRUE(QTest::qWaitFor([&g] { return QApplication::focusWidget() == &g; }, 2000));
  Key(Qt::Key_Down);
  ASSERT_EQ(g.Row(), 5);
  Key(Qt::Key_Up);
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.Row(), 4);
  TComboBox* box = g.Cell(3, 4)->ComboBox;
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Focused() == box || box->isAncestorOf(Focused()));
  Type("Six");
  EXPECT_TRUE(box->lineEdit()->text().endsWith("Six")) << box->lineEdit()->text().toStdString();
  EXPECT_EQ(g.Row(), 4);
  EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(DemoActionsTest, NothingHappensWithoutAMethodOrPastTheTable) {
  ClickCell(3, 4);
  const SheetState before = Capture(Grid());
  PressExecute();
  EXPECT_TRUE(Capture(Grid()) == before) << "no method picked";
  // A list item the table does not have (a form edited to hold one more).
  form->ComboBox1->AddItem("NoSuchMethod");
  Execute("NoSuchMethod");
  EXPECT_TRUE(Capture(Grid()) == before) << "an index past the table";
  EXPECT_TRUE(ShownErrors().empty());
}

}  // namespace
}  // namespace calcora::testing
