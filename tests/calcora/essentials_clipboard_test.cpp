// The clipboard through the real keys: what a copy puts there in its three forms, a
// paste from each form entering cells as typed, a cut, the window's shortcuts on the
// same keys, and the reading and writing of the text forms.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include "essentials_support.h"

namespace calcora {
namespace {

using clipboard_detail::ReadDelimited;
using clipboard_detail::WriteDelimited;
using testing::ClipboardFormat;
using testing::Keys;
using testing::MakeFocusedGrid;
using testing::PutOnClipboard;
using testing::ShownErrors;
using testing::ShownRows;

// Tests the clipboard on two levels. The first tests call WriteDelimited and ReadDelimited
// directly on strings; the later ones build a small sheet, send copy, cut and paste to a real grid
// by key or by method, and compare the clipboard's forms or the shown cells. The system clipboard
// is shared by the whole program, so a test that pastes fills it first. A paste into cells starts
// at the current cell, which is why MoveCurrent comes before it. Blocks list their cells row by
// row, and ShownRows joins a row's cells with a bar.
TEST(ClipboardText, FieldsSurviveWritingAndReadingBack) {
  const std::vector<std::string> fields = {"plain", "",      "tab\there", "two\nlines",
                                           "say \"hi\"", "\"", "cr\rlf",  "last"};
  std::vector<const std::string*> shown;
  for (const std::string& f : fields) shown.push_back(&f);
  const std::string text = WriteDelimited(shown, 2, 4).toStdString();
  // Only fields holding a tab, a line break, a CR or a quote are quoted, and quotes inside are
  // doubled, so the field of one quote comes out as four. The empty field is written as nothing at
  // all, and each row ends in a newline.
  EXPECT_EQ(text, "plain\t\n\"tab\there\"\t\"two\nlines\"\n\"say \"\"hi\"\"\"\t\"\"\"\"\n"
                  "\"cr\rlf\"\tlast\n");
  const auto block = ReadDelimited(text);
  EXPECT_EQ(block.Cols, 2);
  EXPECT_EQ(block.Rows, 4);
  EXPECT_EQ(block.Entries, fields);
}

TEST(ClipboardText, ReadsWhatOtherProgramsWrite) {
  struct Case {
    const char* text;
    Longint cols, rows;
    std::vector<std::string> entries;
  };
  // A short row is filled up with empty entries, so the second case gives 2 * 2 = 4 of them. A
  // quote opens a quoted field only at its start: x"y stays as it is, while "q"z reads q up to the
  // closing quote and then appends z.
  const Case cases[] = {
      {"a\tb\r\nc\td\r\n", 2, 2, {"a", "b", "c", "d"}},        // CR LF rows
      {"a\tb\nc", 2, 2, {"a", "b", "c", ""}},                   // no last newline, short row
      {"a\t\n", 2, 1, {"a", ""}},                               // empty last field
      {"x\"y\t\"q\"z\n", 2, 1, {"x\"y", "qz"}},                 // quotes inside a plain field
      {"\n\n", 1, 2, {"", ""}},                                 // empty rows
  };
  for (const Case& c : cases) {
    const auto block = ReadDelimited(c.text);
    EXPECT_EQ(block.Cols, c.cols) << c.text;
    EXPECT_EQ(block.Rows, c.rows) << c.text;
    EXPECT_EQ(block.Entries, c.entries) << c.text;
  }
}

// b2 holds 1234, c2 =b2*2 (current, showing its formula), b3 a bold currency cell.
class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeFocusedGrid();
    grid->SetCellText(2, 2, "1234");
    grid->SetCellText(3, 2, "=b2*2");
    // The format goes in before the text. Set afterwards on an unedited cell it would only be
    // stored, and b3 would show 7.50 and not $7.5.
    grid->SetCellFormat(2, 3, ffCurrency, 1);
    TFont bold = grid->Cell(2, 3)->Font;
    bold.SetStyle(fsBold);
    grid->SetCellFont(2, 3, bold);
    grid->SetCellText(2, 3, "7.5");
    grid->SetSelection({2, 2, 3, 3});  // b2 current, showing its entry 1234
  }
  std::unique_ptr<TCalcora> grid;
};

TEST_F(Clipboard, CopyPutsShownValuesTableAndEntries) {
  ASSERT_TRUE(grid->MoveCurrent(3, 2));
  ASSERT_EQ(grid->Cells(3, 2), "=b2*2");  // the current cell shows its formula
  grid->SetSelection({3, 2, 3, 2});
  Keys(*grid, Qt::Key_Left, Qt::ShiftModifier);
  Keys(*grid, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3}));
  Keys(*grid, Qt::Key_C, Qt::ControlModifier);

  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(text, "1,234.00\t2,468.00\n$7.5\t\n");
  clipboard_detail::TEntryBlock html;
  ASSERT_TRUE(clipboard_detail::ReadHtmlTable(QGuiApplication::clipboard()->mimeData()->html(), html));
  EXPECT_EQ(html.Entries, (std::vector<std::string>{"1,234.00", "2,468.00", "$7.5", ""}));
  clipboard_detail::TEntryBlock own;
  ASSERT_TRUE(clipboard_detail::ReadCells(
      QByteArray::fromStdString(ClipboardFormat(clipboard_detail::CellsMimeType)), own));
  EXPECT_EQ(own.Entries, (std::vector<std::string>{"1234", "=b2*2", "7.5", ""}));
  // LookIndex has a position for each copied cell, pointing into Looks. Position 2 is the first
  // cell of the second row (1 * 2 + 0), that is b3 with its currency format.
  EXPECT_EQ(own.Looks[own.LookIndex[2]].Format, ffCurrency);
  EXPECT_EQ(own.Looks[own.LookIndex[2]].Font.Style(), fsBold);
}

TEST_F(Clipboard, PasteOfOwnCellsKeepsFormulasAndFormats) {
  grid->copy();
  grid.reset();  // the other grid has the keyboard
  auto other = MakeFocusedGrid();
  ASSERT_TRUE(other->MoveCurrent(4, 5));
  Keys(*other, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(other->Cell(4, 5)->Formula, "1234");
  // The block moves by two columns and three rows, but the reference is taken over as written: it
  // stays b2 and does not become d5.
  EXPECT_EQ(other->Cell(5, 5)->Formula, "=b2*2");
  EXPECT_EQ(other->Cells(5, 5), "0.00");  // computed from this sheet's b2 (empty)
  EXPECT_EQ(other->Cell(4, 6)->Format, ffCurrency);
  EXPECT_EQ(other->Cell(4, 6)->Decimals, 1);
  EXPECT_EQ(other->Cell(4, 6)->Font.Style(), fsBold);
  EXPECT_EQ(other->Cells(4, 6), "$7.5");
  EXPECT_FALSE(other->Cell(4, 6)->Modified);
  EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(Clipboard, PastedTextGoesInAsTypedAndSkipsLockedCells) {
  grid->SetCellText(6, 5, "=1");
  grid->LockCell(6, 5);
  std::vector<std::string> violations;
  grid->OnCellTypeViol = [&](Longint c, Longint r, Tctype, Tctype entry, const std::string& s,
                             std::string&, bool& change) {
    violations.push_back(std::to_string(c) + "," + std::to_string(r) + " " + s);
    change = entry == cttext;
  };
  ASSERT_TRUE(grid->MoveCurrent(5, 5));
  PutOnClipboard("3\t\"a\tb\"\n\"line\none\"\t=2*4\n");
  Keys(*grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 5, 5, 6, 6), (std::vector<std::string>{"3.00|1.00", "line\none|8.00"}));
  EXPECT_EQ(grid->GetCellType(5, 6), cttext);
  // The text meant for the locked cell never reached the handler; had it been entered, it would be
  // listed here as well.
  EXPECT_EQ(violations, (std::vector<std::string>{"5,6 line\none"}));
  EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(Clipboard, PasteRecalculatesOnceWithCalcOnChange) {
  grid->SetCellText(5, 1, "=f2*2");
  // Without the switch, f2 gets 3 but e1 keeps 0.00; with it, f2 gets 4 and e1 follows at once
  // with 4 * 2 = 8.00. The values differ so that a late result of the first paste, 6.00, would be
  // noticed.
  for (bool calc : {false, true}) {
    grid->SetCalcOnChange(calc);
    ASSERT_TRUE(grid->MoveCurrent(6, 2));
    PutOnClipboard(calc ? "4\n" : "3\n");
    grid->paste();
    EXPECT_EQ(grid->Cells(5, 1), calc ? "8.00" : "0.00") << calc;
  }
}

TEST_F(Clipboard, PasteSignalsEachChangedCellOnceWhenWhole) {
  ASSERT_TRUE(grid->MoveCurrent(5, 5));
  PutOnClipboard("1\t2\n3\t4\n");
  std::vector<std::string> seen;
  QObject::connect(grid.get(), &TCalcora::cellChanged, [&](int c, int r) {
    // The paste is whole when the first signal comes.
    seen.push_back(std::to_string(c) + "," + std::to_string(r) + " " + grid->Cells(6, 6));
  });
  Keys(*grid, Qt::Key_V, Qt::ControlModifier);
  // The last cell, (6, 6), already reads 4.00 at the first signal. Signals sent cell by cell
  // during the paste would show it empty for the first three.
  EXPECT_EQ(seen, (std::vector<std::string>{"5,5 4.00", "6,5 4.00", "5,6 4.00", "6,6 4.00"}));
}

TEST_F(Clipboard, PasteOfHtmlTableReadsItsCells) {
  ASSERT_TRUE(grid->MoveCurrent(4, 4));
  // The plain text is there to lose: when an HTML table is present, its cells are taken. A colspan
  // of 2 puts 12 in the first column and leaves the second empty, which keeps 3 in the third.
  PutOnClipboard("ignored\n",
                 "<html><body><p>Sheet</p><table><tr><td colspan=\"2\">12</td><td>3</td></tr>"
                 "<tr><td>1&amp;2</td><td>=1+1</td><td>4<br>5</td></tr></table></body></html>");
  grid->OnCellTypeViol = [](Longint, Longint, Tctype, Tctype, const std::string&, std::string&,
                            bool& change) { change = true; };
  grid->paste();
  EXPECT_EQ(ShownRows(*grid, 4, 4, 6, 5), (std::vector<std::string>{"12.00||3.00", "1&2|2.00|4\n5"}));
}

TEST_F(Clipboard, WhatDoesNotFitIsLeftOutWithOneMessage) {
  ASSERT_TRUE(grid->MoveCurrent(6, 6));  // two columns and two rows left in the 8 × 8 sheet
  PutOnClipboard("1\t2\t3\t4\n5\t6\t7\t8\n9\t10\t11\t12\n");
  Keys(*grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 6, 6, 7, 7), (std::vector<std::string>{"1.00|2.00", "5.00|6.00"}));
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_EQ(ShownErrors()[0],
            "The pasted cells (4 columns, 3 rows) do not fit from F6 on: 2 columns and 1 row "
            "beyond the sheet were left out.");
}

TEST_F(Clipboard, EntryErrorsAreReportedOnceAndTheOtherCellsGoIn) {
  ASSERT_TRUE(grid->MoveCurrent(1, 5));
  PutOnClipboard("1e39\t2\t1e40\n");
  grid->paste();
  EXPECT_EQ(grid->Cells(2, 5), "2.00");
  EXPECT_EQ(grid->Cells(1, 5), "1e39");  // the failed entry stays on show
  ASSERT_EQ(ShownErrors().size(), 1u);
  // With position 0, rfind looks for the prefix only at the very start, so 0 means the message
  // begins with the cell's name. Both failures share this message: A5 is named and C5 is the one
  // more.
  EXPECT_EQ(ShownErrors()[0].rfind("A5: ", 0), 0u) << ShownErrors()[0];
  EXPECT_NE(ShownErrors()[0].find("(and 1 more cells)"), std::string::npos) << ShownErrors()[0];
}

TEST_F(Clipboard, CutCopiesThenClearsButKeepsLockedCells) {
  grid->LockCell(3, 3);
  grid->SetCellText(3, 3, "9");
  Keys(*grid, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1,234.00\t2,468.00\n$7.5\t9.00\n");
  EXPECT_EQ(ShownRows(*grid, 2, 2, 3, 3), (std::vector<std::string>{"|", "|9.00"}));
  EXPECT_EQ(grid->Cell(2, 2)->Formula, "");
  EXPECT_EQ(grid->Cell(3, 2)->Formula, "");
}

// The keys reach the grid before a window's shortcut on the same keys (the demo's
// File > Exit on Ctrl+X); elsewhere in the window, and with the switch off, the
// shortcut has them.
TEST(ClipboardKeys, GridTakesItsKeysBeforeTheWindowsShortcuts) {
  QMainWindow window;
  // No delete is needed: the window owns the grid, the button and the action, and lives on the
  // stack.
  auto* grid = new TCalcora(&window);
  grid->SetColCount(5);
  grid->SetRowCount(5);
  auto* button = new QPushButton(QStringLiteral("elsewhere"));
  button->setFocusPolicy(Qt::StrongFocus);
  window.setCentralWidget(grid);
  window.setMenuWidget(button);
  int exits = 0;
  auto* exit = window.addAction(QStringLiteral("Exit"));
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  QObject::connect(exit, &QAction::triggered, [&] { ++exits; });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  grid->SetCellText(1, 1, "5");
  grid->setFocus();
  testing::PressKey(grid, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(exits, 0);
  EXPECT_EQ(grid->Cells(1, 1), "");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "5.00\n");

  grid->SetUseClipboard(false);
  grid->SetCellText(1, 1, "6");
  testing::PressKey(grid, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(grid->Cells(1, 1), "6.00");

  // Switched on again so that only the focus differs from the first case. The count is never
  // reset: 2 means the shortcut fired once more.
  grid->SetUseClipboard(true);
  button->setFocus();
  testing::PressKey(button, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(grid->Cells(1, 1), "6.00");
}

TEST_F(Clipboard, KeysWhileEditingActOnTheEditorsText) {
  Keys(*grid, Qt::Key_F2);
  ASSERT_TRUE(grid->EditorMode());
  auto* editor = qobject_cast<QLineEdit*>(grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  Keys(*grid, Qt::Key_C, Qt::ControlModifier);
  // No thousands separator and no newline at the end: this is the editor's own text, not the block
  // form that a cell copy writes.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "1234");
  PutOnClipboard("77");
  editor->selectAll();
  grid->paste();  // as an Edit menu does
  EXPECT_EQ(editor->text().toStdString(), "77");
  EXPECT_EQ(grid->Cells(3, 2), "2,468.00");  // nothing pasted into the cells
}

}  // namespace
}  // namespace calcora
