// "Execute Method" and "Set Formulas" driven through the panel with the mouse: each
// method of the list on the current cell, column or row with the panel's settings
// and the dialogs' answers; the cases where nothing may happen; the grid keeping the
// keyboard after an action.
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include "demo_panel.h"

namespace calcora::testing {
namespace {

// The current cell of every method case, picked with a click.
constexpr Longint C = 3, R = 4;

enum class Answer { None, Accept, Cancel };

const QColor Chosen(32, 128, 192);

// The font the accepted font dialog returns: a face, a size and two effects that
// differ from the cells' own.
QFont ChosenFont() {
  QFont font("DejaVu Serif");
  font.setPointSize(15);  // 20 pixels at 96 pixels per inch
  font.setBold(true);
  font.setUnderline(true);
  return font;
}

bool HasChosenFont(const TCell* cell) {
  return cell && cell->Font.Name() == "DejaVu Serif" && cell->Font.Height() == -20 &&
         cell->Font.Style() == (fsBold | fsUnderline);
}

bool HasChosenBrush(const TCell* cell) {
  return cell && cell->Brush.Color == FromQColor(Chosen) && cell->Brush.Style == bsSolid;
}

// A picture of 10 x 8 pixels in one colour.
QImage SmallPicture(QColor colour = QColor(200, 40, 40)) {
  QImage image(10, 8, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

struct MethodCase {
  const char* name;    // the test's name
  const char* method;  // the item of the methods list
  // Panel settings made before the method runs; unset ones stay as the form starts.
  TRadioButton* TForm1::*alignment = nullptr;
  const char* format = nullptr;
  int precision = 0;  // clicks on the precision's up arrow
  const char* cellType = nullptr;
  Answer dialog = Answer::None;
  std::function<void(TCalcora&)> setup = {};
  const char* typed = nullptr;  // typed into the current cell, which is not left
  // Whether the method's work is there: false before it runs, `changes` after.
  std::function<bool(const TCalcora&)> done;
  bool changes = true;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

const std::vector<MethodCase> MethodCases = {
    {.name = "AddCol",
     .method = "AddCol",
     .done = [](const TCalcora& g) { return g.ColCount() == 21 && g.Cells(20, 0) == "20"; }},
    {.name = "AddRow",
     .method = "AddRow",
     .done = [](const TCalcora& g) { return g.RowCount() == 51 && g.Cell(1, 50) != nullptr; }},
    {.name = "DeleteCol",
     .method = "DeleteCol",
     .setup = [](TCalcora& g) { g.SetCellText(C + 1, R, "44"); },
     .done = [](const TCalcora& g) { return g.ColCount() == 19 && g.Cells(C, R) == "44.00"; }},
    {.name = "DeleteRow",
     .method = "DeleteRow",
     .setup = [](TCalcora& g) { g.SetCellText(C, R + 1, "55"); },
     .done = [](const TCalcora& g) { return g.RowCount() == 49 && g.Cells(C, R) == "55.00"; }},
    {.name = "InsertCol",
     .method = "InsertCol",
     .setup = [](TCalcora& g) { g.SetCellText(C, R + 1, "7"); },
     .done = [](const TCalcora& g) {
       return g.ColCount() == 21 && g.Cells(C + 1, R + 1) == "7.00" && g.Cells(C, R + 1).empty();
     }},
    {.name = "InsertRow",
     .method = "InsertRow",
     .setup = [](TCalcora& g) { g.SetCellText(C + 1, R, "7"); },
     .done = [](const TCalcora& g) {
       return g.RowCount() == 51 && g.Cells(C + 1, R + 1) == "7.00" && g.Cells(C + 1, R).empty();
     }},
    {.name = "MakeNewSheet",
     .method = "MakeNewSheet",
     .setup =
         [](TCalcora& g) {
           g.SetCellText(C, R, "7");
           g.SetCellText(1, 1, "=2*3");
         },
     .done = [](const TCalcora& g) {
       return g.Cells(C, R).empty() && g.Cells(1, 1).empty() && g.Cell(1, 1)->Formula.empty() &&
              g.ColCount() == 20 && g.RowCount() == 50;
     }},
    {.name = "ClearBitmap",
     .method = "ClearBitmap",
     .setup =
         [](TCalcora& g) {
           TBitmap picture;
           picture.SetImage(SmallPicture());
           g.PutBitMap(C, R, picture);
         },
     .done = [](const TCalcora& g) { return !g.Cell(C, R)->Bitmap && g.ColWidths(C) == 64; }},
    {.name = "MakeButton",
     .method = "MakeButton",
     .done = [](const TCalcora& g) {
       const TButton* b = g.Cell(C, R)->Button;
       return b && b->Caption() == "Button" && b->isVisible() && !g.Cell(C, R + 1)->Button;
     }},
    {.name = "MakeCheckBox",
     .method = "MakeCheckBox",
     .done = [](const TCalcora& g) {
       const TCheckBox* b = g.Cell(C, R)->CheckBox;
       return b && b->Caption() == "Checkbox" && b->Checked() && b->isVisible();
     }},
    {.name = "MakeComboBox",
     .method = "MakeComboBox",
     .done = [](const TCalcora& g) {
       const TComboBox* b = g.Cell(C, R)->ComboBox;
       if (!b || b->Style() != csDropDown || !b->isVisible()) return false;
       std::vector<std::string> items;
       for (int i = 0; i < b->ItemCount(); ++i) items.push_back(b->Item(i));
       return items == std::vector<std::string>{"One", "Two",   "Three", "Four", "Five",
                                                "Six", "Seven", "Eight", "Nine", "Ten"};
     }},
    {.name = "MakeSpinEdit",
     .method = "MakeSpinEdit",
     .done = [](const TCalcora& g) {
       const TSpinEdit* b = g.Cell(C, R)->SpinEdit;
       return b && b->Value() == 0 && b->isVisible() && g.Cells(C, R) == "0";
     }},
    {.name = "HideCol",
     .method = "HideCol",
     .done = [](const TCalcora& g) { return g.ColWidths(C) == 0 && g.ColWidths(C + 1) == 64; }},
    {.name = "HideRow",
     .method = "HideRow",
     .done = [](const TCalcora& g) { return g.RowHeights(R) == 0 && g.RowHeights(R + 1) == 18; }},
    {.name = "LockCell",
     .method = "LockCell",
     .done = [](const TCalcora& g) { return g.Cell(C, R)->Locked && !g.Cell(C, R + 1)->Locked; }},
    {.name = "LockCol",
     .method = "LockCol",
     .done = [](const TCalcora& g) {
       return g.Cell(C, 1)->Locked && g.Cell(C, 49)->Locked && !g.Cell(C + 1, R)->Locked;
     }},
    {.name = "LockRow",
     .method = "LockRow",
     .done = [](const TCalcora& g) {
       return g.Cell(1, R)->Locked && g.Cell(19, R)->Locked && !g.Cell(C, R + 1)->Locked;
     }},
    {.name = "SetCellBrush",
     .method = "SetCellBrush",
     .dialog = Answer::Accept,
     .done = [](const TCalcora& g) {
       return HasChosenBrush(g.Cell(C, R)) && !HasChosenBrush(g.Cell(C + 1, R));
     }},
    {.name = "SetCellBrushCancelled",
     .method = "SetCellBrush",
     .dialog = Answer::Cancel,
     .done = [](const TCalcora& g) { return HasChosenBrush(g.Cell(C, R)); },
     .changes = false},
    {.name = "SetColBrush",
     .method = "SetColBrush",
     .dialog = Answer::Accept,
     .done = [](const TCalcora& g) {
       return HasChosenBrush(g.Cell(C, 1)) && HasChosenBrush(g.Cell(C, 49)) &&
              !HasChosenBrush(g.Cell(C, 0)) && !HasChosenBrush(g.Cell(C + 1, R));
     }},
    {.name = "SetRowBrush",
     .method = "SetRowBrush",
     .dialog = Answer::Accept,
     .done = [](const TCalcora& g) {
       return HasChosenBrush(g.Cell(1, R)) && HasChosenBrush(g.Cell(19, R)) &&
              !HasChosenBrush(g.Cell(0, R)) && !HasChosenBrush(g.Cell(C, R + 1));
     }},
    {.name = "SetCellFont",
     .method = "SetCellFont",
     .dialog = Answer::Accept,
     .done = [](const TCalcora& g) {
       return HasChosenFont(g.Cell(C, R)) && !HasChosenFont(g.Cell(C, R + 1));
     }},
    {.name = "SetCellFontCancelled",
     .method = "SetCellFont",
     .dialog = Answer::Cancel,
     .done = [](const TCalcora& g) { return HasChosenFont(g.Cell(C, R)); },
     .changes = false},
    {.name = "SetColFont",
     .method = "SetColFont",
     .dialog = Answer::Accept,
     .done = [](const TCalcora& g) {
       return HasChosenFont(g.Cell(C, 0)) && HasChosenFont(g.Cell(C, 49)) &&
              !HasChosenFont(g.Cell(C + 1, R));
     }},
    {.name = "SetRowFont",
     .method = "SetRowFont",
     .dialog = Answer::Accept,
     .done = [](const TCalcora& g) {
       return HasChosenFont(g.Cell(0, R)) && HasChosenFont(g.Cell(19, R)) &&
              !HasChosenFont(g.Cell(C, R + 1));
     }},
    {.name = "SetCellAlignmentRight",
     .method = "SetCellAlignment",
     .alignment = &TForm1::RadioButton2,
     .done = [](const TCalcora& g) {
       return g.Cell(C, R)->Alignment == taRightJustify &&
              g.Cell(C, R + 1)->Alignment == taLeftJustify;
     }},
    {.name = "SetColAlignmentCenter",
     .method = "SetColAlignment",
     .alignment = &TForm1::RadioButton3,
     .done = [](const TCalcora& g) {
       return g.Cell(C, 0)->Alignment == taCenter && g.Cell(C, 49)->Alignment == taCenter &&
              g.Cell(C + 1, R)->Alignment == taLeftJustify;
     }},
    {.name = "SetRowAlignmentRight",
     .method = "SetRowAlignment",
     .alignment = &TForm1::RadioButton2,
     .done = [](const TCalcora& g) {
       return g.Cell(0, R)->Alignment == taRightJustify &&
              g.Cell(19, R)->Alignment == taRightJustify &&
              g.Cell(C, R + 1)->Alignment == taLeftJustify;
     }},
    {.name = "SetCellFormatFixed3",
     .method = "SetCellFormat",
     .format = "ffFixed",
     .precision = 3,
     .typed = "1234.5",
     .done = [](const TCalcora& g) {
       return g.Cell(C, R)->Format == ffFixed && g.Cell(C, R)->Decimals == 3 &&
              g.Cells(C, R) == "1234.500" && g.Cell(C, R + 1)->Format == ffNumber;
     }},
    {.name = "SetColFormatNumber1",
     .method = "SetColFormat",
     .format = "ffNumber",
     .precision = 1,
     .typed = "1234.56",
     .done = [](const TCalcora& g) {
       return g.Cell(C, 1)->Decimals == 1 && g.Cell(C, 49)->Decimals == 1 &&
              g.Cells(C, R) == "1,234.6" && g.Cell(C + 1, R)->Decimals == 2;
     }},
    {.name = "SetRowFormatCurrency0",
     .method = "SetRowFormat",
     .format = "ffCurrency",
     .typed = "1234.5",
     .done = [](const TCalcora& g) {
       return g.Cell(1, R)->Format == ffCurrency && g.Cell(19, R)->Decimals == 0 &&
              g.Cells(C, R) == "$1,235" && g.Cell(C, R + 1)->Format == ffNumber;
     }},
    {.name = "SetCellType",
     .method = "SetCellType",
     .cellType = "cttext",
     .done = [](const TCalcora& g) {
       return g.GetCellType(C, R) == cttext && g.GetCellType(C, R + 1) == ctformula;
     }},
    {.name = "SetCellTypeWithNoTypePicked",
     .method = "SetCellType",
     .done = [](const TCalcora& g) { return g.GetCellType(C, R) != ctformula; },
     .changes = false},
    {.name = "UnlockAllCells",
     .method = "UnlockAllCells",
     .setup =
         [](TCalcora& g) {
           g.LockCol(7);
           g.LockCell(C, R);
           g.LockRow(40);
         },
     .done = [](const TCalcora& g) {
       for (Longint r = 0; r < g.RowCount(); ++r)
         for (Longint c = 0; c < g.ColCount(); ++c)
           if (g.Cell(c, r)->Locked) return false;
       return true;
     }},
};

class DemoMethodTest : public DemoPanel, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(DemoMethodTest, RunsOnTheCurrentCellWithThePanelsSettings) {
  const MethodCase& m = GetParam();
  TCalcora& g = Grid();
  if (m.setup) m.setup(g);
  ClickCell(C, R);
  if (m.typed) TypeText(&g, m.typed);
  if (m.alignment) Click(form.get()->*m.alignment);
  if (m.format) PickItem(form->ComboBox2, m.format);
  StepPrecisionUp(m.precision);
  ASSERT_EQ(form->SpinEdit1->Value(), m.precision);
  if (m.cellType) PickItem(form->ComboBox3, m.cellType);
  ASSERT_FALSE(m.done(g)) << "the method's work is there before it runs";
  const SheetState before = Capture(g);

  switch (m.dialog) {
    case Answer::None: break;
    case Answer::Cancel: AnswerDialog<QDialog>(Cancel); break;
    case Answer::Accept:
      if (std::string_view(m.method).ends_with("Brush"))
        AnswerDialog<QColorDialog>([](QColorDialog& d) {
          d.setCurrentColor(Chosen);
          d.accept();
        });
      else
        AnswerDialog<QFontDialog>([](QFontDialog& d) {
          d.setCurrentFont(ChosenFont());
          d.accept();
        });
      break;
  }
  Execute(m.method);
  if (m.dialog != Answer::None) {
    EXPECT_TRUE(DialogAnswered()) << "the method ran its dialog";
  }
  EXPECT_EQ(m.done(g), m.changes);
  if (!m.changes) {
    EXPECT_TRUE(Capture(g) == before) << "nothing may change";
  }
  EXPECT_TRUE(QTest::qWaitFor([&g] { return QApplication::focusWidget() == &g; }, 2000))
      << "the grid keeps the keyboard";
  EXPECT_TRUE(ShownErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, DemoMethodTest, ::testing::ValuesIn(MethodCases),
                         [](const auto& test) { return std::string(test.param.name); });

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

TEST_F(DemoActionsTest, ABrushIsShownAtOnce) {
  ClickCell(3, 4);
  AnswerDialog<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(Chosen);
    d.accept();
  });
  Execute("SetRowBrush");
  ASSERT_TRUE(DialogAnswered());
  QApplication::processEvents();  // the repaint the method asked for
  const QImage shown = Grid().viewport()->grab().toImage();
  const TRect cell = Grid().CellRect(2, 4);
  EXPECT_EQ(shown.pixelColor((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2), Chosen);
}

class DemoPictureTest : public DemoPanel {
 protected:
  void SetUp() override {
    DemoPanel::SetUp();
    ASSERT_TRUE(folder.isValid());
  }
  QString Path(const char* name) const { return folder.filePath(name); }
  void PutPicture(const QString& file) {
    AnswerDialog<QFileDialog>([file](QFileDialog& d) {
      // Typed into the file name field, then Open, as a user does.
      if (auto* name = d.findChild<QLineEdit*>("fileNameEdit")) name->setText(file);
      static_cast<QDialog&>(d).accept();
    });
    Execute("PutBitMap");
    EXPECT_TRUE(DialogAnswered());
  }
  QTemporaryDir folder;
};

TEST_F(DemoPictureTest, PutBitMapShowsTheChosenPicture) {
  struct Picture {
    const char* file;
    QColor colour;
    Longint row;
  };
  // The dialog offers bitmap files; a PNG typed in by name loads as well.
  const Picture pictures[] = {{.file = "red.bmp", .colour = QColor(200, 40, 40), .row = 2},
                              {.file = "blue.png", .colour = QColor(30, 60, 220), .row = 3}};
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    ASSERT_TRUE(SmallPicture(p.colour).save(Path(p.file)));
    ClickCell(2, p.row);
    PutPicture(Path(p.file));
    const TCell* cell = Grid().Cell(2, p.row);
    ASSERT_TRUE(cell->Bitmap) << "the grid keeps its own copy";
    EXPECT_EQ(cell->Bitmap->Width(), 10);
    EXPECT_EQ(cell->Bitmap->Height(), 8);
    EXPECT_EQ(cell->Bitmap->Image().pixelColor(5, 4), p.colour);
  }
  EXPECT_TRUE(ShownErrors().empty());
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &Grid(); }, 2000));
}

TEST_F(DemoPictureTest, ACancelledOrUnreadablePictureChangesNothing) {
  ClickCell(2, 2);
  const SheetState before = Capture(Grid());
  AnswerDialog<QDialog>(Cancel);
  Execute("PutBitMap");
  EXPECT_TRUE(DialogAnswered());
  EXPECT_TRUE(Capture(Grid()) == before) << "cancelled";
  EXPECT_TRUE(ShownErrors().empty());

  // A text file renamed to .bmp: the platform's message, and the form goes on.
  {
    QFile text(Path("notes.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
  }
  PutPicture(Path("notes.bmp"));
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_NE(ShownErrors().front().find("notes.bmp"), std::string::npos) << ShownErrors().front();
  EXPECT_TRUE(Capture(Grid()) == before) << "unreadable";
  EXPECT_TRUE(form->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &Grid(); }, 2000));
  Execute("LockCell");
  EXPECT_TRUE(Grid().Cell(2, 2)->Locked) << "the next method runs";
}

}  // namespace
}  // namespace calcora::testing
