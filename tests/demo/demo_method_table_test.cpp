// Every method of the list, run with "Execute Method" on the current cell, its
// column or its row: the panel's settings and the dialogs' answers reach it, a
// cancelled dialog changes nothing, and the grid has the keyboard afterwards.
#include "demo_panel.h"

namespace calcora::testing {
namespace {

// The current cell of every method case, picked with a click.
constexpr Longint C = 3, R = 4;

// None means the case expects no dialog. For the other two the test arranges the answer before the
// method runs and then requires that it was used.
enum class Answer { None, Accept, Cancel };

const QColor Chosen(32, 128, 192);

// The font the accepted font dialog returns: a face, a size and two effects that
// differ from the cells' own.
QFont ChosenFont() {
  // Italic stays off on purpose: HasChosenFont compares the whole style set, so any effect beyond
  // bold and underline would fail the match.
  QFont font("DejaVu Serif");
  font.setPointSize(15);  // 20 pixels at 96 pixels per inch
  font.setBold(true);
  font.setUnderline(true);
  return font;
}

// Height is negative because it gives the character height in pixels: 15 points * 96 / 72 = 20,
// hence -20. A null cell counts as not having the font.
bool HasChosenFont(const TCell* cell) {
  return cell && cell->Font.Name() == "DejaVu Serif" && cell->Font.Height() == -20 &&
         cell->Font.Style() == (fsBold | fsUnderline);
}

// The colour alone is not enough: the style must be solid as well. A null cell counts as not
// having the brush.
bool HasChosenBrush(const TCell* cell) {
  return cell && cell->Brush.Color == FromQColor(Chosen) && cell->Brush.Style == bsSolid;
}

// One row of the table below. Designated initializers must follow the order of declaration, so a
// new member has to stand where the rows can name it in sequence.
struct MethodCase {
  const char* name;    // the test's name
  const char* method;  // the item of the methods list
  // Panel settings made before the method runs; unset ones stay as the form starts.
  TRadioButton* TForm1::*alignment = nullptr;
  // Null leaves the format list with nothing selected, which is how the form starts.
  const char* format = nullptr;
  // The spin edit starts at 0, so the number of clicks is also the value the test expects to find
  // there. Its maximum is 20.
  int precision = 0;  // clicks on the precision's up arrow
  const char* cellType = nullptr;
  Answer dialog = Answer::None;
  // Prepares the sheet directly through the grid, before the current cell is clicked and before
  // the state is captured.
  std::function<void(TCalcora&)> setup = {};
  const char* typed = nullptr;  // typed into the current cell, which is not left
  // Whether the method's work is there: false before it runs, `changes` after.
  std::function<bool(const TCalcora&)> done;
  // When false, `done` must still be false after the run and the captured sheet must be equal to
  // the one before it.
  bool changes = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

// Each `done` pairs the expected effect with something that must be false beforehand. Many also
// look at a neighbouring cell, so a method that reaches too far fails as well.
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
       // The 7 set at (3, 5) must move to (4, 5) and leave an empty cell in the new column 3.
       return g.ColCount() == 21 && g.Cells(C + 1, R + 1) == "7.00" && g.Cells(C, R + 1).empty();
     }},
    {.name = "InsertRow",
     .method = "InsertRow",
     .setup = [](TCalcora& g) { g.SetCellText(C + 1, R, "7"); },
     .done = [](const TCalcora& g) {
       // The same check turned round: the 7 set at (4, 4) must move to (4, 5), leaving (4, 4)
       // empty in the new row.
       return g.RowCount() == 51 && g.Cells(C + 1, R + 1) == "7.00" && g.Cells(C + 1, R).empty();
     }},
    {.name = "MakeNewSheet",
     .method = "MakeNewSheet",
     .setup =
         [](TCalcora& g) {
           // One plain value and one formula, since the check wants the formula's source gone as
           // well as the shown texts.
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
           // The bitmap is put in through the grid, so this case needs no file dialog.
           g.PutBitMap(C, R, picture);
         },
     .done = [](const TCalcora& g) { return !g.Cell(C, R)->Bitmap && g.ColWidths(C) == 64; }},
    {.name = "MakeButton",
     .method = "MakeButton",
     .done = [](const TCalcora& g) {
       // The cell below must have no button: only the current cell gets one.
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
       // Leaves early on a null control, before its items are read.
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
       // Rows 1 and 49 are the two ends of the column below the header; the next column must stay
       // unlocked.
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
       // The brush stops short of the header cell in row 0, whereas SetColFont and SetColAlignment
       // are expected to reach it.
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
       // Row 0 is included here: the header takes the column's font.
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
       // Three decimals turn 1234.5 into 1234.500, and ffFixed puts in no thousands separator. The
       // cell below keeps the default ffNumber.
       return g.Cell(C, R)->Format == ffFixed && g.Cell(C, R)->Decimals == 3 &&
              g.Cells(C, R) == "1234.500" && g.Cell(C, R + 1)->Format == ffNumber;
     }},
    {.name = "SetColFormatNumber1",
     .method = "SetColFormat",
     .format = "ffNumber",
     .precision = 1,
     .typed = "1234.56",
     .done = [](const TCalcora& g) {
       // One decimal rounds 1234.56 to 1,234.6, with the separator of ffNumber. The next column
       // keeps the default of 2 decimals.
       return g.Cell(C, 1)->Decimals == 1 && g.Cell(C, 49)->Decimals == 1 &&
              g.Cells(C, R) == "1,234.6" && g.Cell(C + 1, R)->Decimals == 2;
     }},
    {.name = "SetRowFormatCurrency0",
     .method = "SetRowFormat",
     .format = "ffCurrency",
     .typed = "1234.5",
     .done = [](const TCalcora& g) {
       // The precision is left at 0, which must replace the default of 2 decimals: 1234.5 is shown
       // as $1,235.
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
           // Locks a whole column, a single cell and a whole row, so that unlocking only the
           // current cell, column or row would not pass.
           g.LockCol(7);
           g.LockCell(C, R);
           g.LockRow(40);
         },
     .done = [](const TCalcora& g) {
       // Goes through the whole grid, headers included, because one cell left locked is a failure.
       for (Longint r = 0; r < g.RowCount(); ++r)
         for (Longint c = 0; c < g.ColCount(); ++c)
           if (g.Cell(c, r)->Locked) return false;
       return true;
     }},
};

class DemoMethodTest : public DemoPanel, public ::testing::WithParamInterface<MethodCase> {};

// The order matters: sheet setup, click, typing, panel settings, snapshot, dialog answer, and only
// then the method. The click comes before the typing so that the text goes into cell (3, 4).
TEST_P(DemoMethodTest, RunsOnTheCurrentCellWithThePanelsSettings) {
  const MethodCase& m = GetParam();
  TCalcora& g = Grid();
  if (m.setup) m.setup(g);
  ClickCell(C, R);
  if (m.typed) TypeText(&g, m.typed);
  if (m.alignment) Click(form.get()->*m.alignment);
  if (m.format) PickItem(form->ComboBox2, m.format);
  StepPrecisionUp(m.precision);
  // Stops here if the clicks did not arrive, since a wrong precision would otherwise look like a
  // fault of the method.
  ASSERT_EQ(form->SpinEdit1->Value(), m.precision);
  if (m.cellType) PickItem(form->ComboBox3, m.cellType);
  // Without this a method that does nothing could pass, because its expected result was already
  // there.
  ASSERT_FALSE(m.done(g)) << "the method's work is there before it runs";
  // Taken after the setup, typing and panel settings, so that only what the method does can make a
  // difference.
  const SheetState before = Capture(g);

  switch (m.dialog) {
    case Answer::None: break;
    // QDialog is the base of both the colour and the font dialog, so one answer serves either
    // kind.
    case Answer::Cancel: AnswerDialog<QDialog>(Cancel); break;
    case Answer::Accept:
      // The method's name decides the dialog: a name ending in Brush asks for a colour, and any
      // other accepted case is taken to ask for a font.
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
    // Matters most for the cancelled cases: a method that never opened its dialog would also
    // change nothing.
    EXPECT_TRUE(DialogAnswered()) << "the method ran its dialog";
  }
  EXPECT_EQ(m.done(g), m.changes);
  if (!m.changes) {
    // Compares the whole captured state, as `done` looks at only a few cells.
    EXPECT_TRUE(Capture(g) == before) << "nothing may change";
  }
  // Waits up to two seconds, as the focus may come back only once events have been processed.
  EXPECT_TRUE(QTest::qWaitFor([&g] { return QApplication::focusWidget() == &g; }, 2000))
      << "the grid keeps the keyboard";
  EXPECT_TRUE(ShownErrors().empty());
}

// The case's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryMethod, DemoMethodTest, ::testing::ValuesIn(MethodCases),
                         [](const auto& test) { return std::string(test.param.name); });

using DemoBrushTest = DemoPanel;

TEST_F(DemoBrushTest, ABrushIsShownAtOnce) {
  ClickCell(3, 4);
  AnswerDialog<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(Chosen);
    d.accept();
  });
  Execute("SetRowBrush");
  ASSERT_TRUE(DialogAnswered());
  QApplication::processEvents();  // the repaint the method asked for
  const QImage shown = Grid().viewport()->grab().toImage();
  // Cell (2, 4) is in the brushed row but is not the current cell (3, 4), so the highlight of the
  // current cell cannot affect the colour read.
  const TRect cell = Grid().CellRect(2, 4);
  // The middle of an empty cell is clear of grid lines and text, so the pixel must match the
  // chosen colour exactly.
  EXPECT_EQ(shown.pixelColor((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2), Chosen);
}

}  // namespace
}  // namespace calcora::testing
