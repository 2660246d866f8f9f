// The grid's Qt signals: what each path of change signals, nothing when nothing
// changed, the order against the events, coordinates that follow the structure, and
// slots that change the sheet while the signals are being sent.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calcora/runtime/errors.h"
#include "controls_fixture.h"

namespace calcora::testing {
namespace {

// Drives a grid through its methods, keys and mouse and compares what it signals, written as text,
// with the lines expected. The fixture's recording slots turn a signal into a line with the column
// before the row and append it to one log; event handlers set by a test append there too, so the
// order of the lines is the order of events against signals. A slot that a test connects runs
// after the recording one, since Qt calls slots in the order they were connected, so the log
// already holds a signal when such a slot changes the sheet. Tests clear the log after their
// preparations where those would signal. The last test works without the fixture, on grids of its
// own.
std::string At(int c, int r) { return std::to_string(c) + "," + std::to_string(r); }

// Every signal of the form's grid is written into Log as it comes, beside whatever the
// tests' events write there.
class GridSignals : public ControlsForm {
 protected:
  // The base SetUp comes first because the grid and the form are used right after it. Recording
  // starts last, so that nothing signalled during the preparation gets into Log.
  void SetUp() override {
    ControlsForm::SetUp();
    // Added to the options already set; the test that drags a row by its header needs row moving
    // switched on.
    grid->SetOptions(grid->Options() | goRowMoving | goColMoving);
    form.activateWindow();
    // Keyboard focus takes effect only in an active window, so the wait comes before setFocus. If
    // it fails, SetUp ends here and GoogleTest does not run the test's body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->setFocus();
    Record();
  }

  // Runs each case on its own and compares the signals it gave.
  struct TCase {
    // Shown when the comparison fails, to tell which case of the table it was.
    const char* what;
    std::function<void()> run;
    // The whole log in order, handlers' lines included; an empty list says that the step must
    // signal nothing.
    std::vector<std::string> expected;
  };
  // The cases run on the same grid without a reset, so a case starts from the state the one before
  // it left, and reordering them changes what is expected. A mismatch does not stop the cases
  // after it.
  void ExpectSignals(const std::vector<TCase>& cases) {
    for (const TCase& c : cases) {
      Log.clear();
      c.run();
      EXPECT_EQ(Log, c.expected) << c.what;
    }
  }

  void Record() {
    // The slots below copy this lambda, so they may outlive Record; the copies still write into
    // the fixture's Log through the captured this.
    auto note = [this](std::string what) { Log.push_back(std::move(what)); };
    QObject::connect(grid, &TCalcora::cellChanged, grid, [=](int c, int r) { note("cell " + At(c, r)); });
    // The signal gives the new cell first and the previous one after it: a move from 1,1 to 3,4 is
    // logged as "current 3,4 from 1,1".
    QObject::connect(grid, &TCalcora::currentCellChanged, grid, [=](int c, int r, int pc, int pr) {
      note("current " + At(c, r) + " from " + At(pc, pr));
    });
    QObject::connect(grid, &TCalcora::selectionChanged, grid, [=] { note("selection"); });
    // Here At joins the first index and a count, not a column and a row: "rowsInserted 41,4" means
    // four rows starting at row 41.
    QObject::connect(grid, &TCalcora::rowsInserted, grid, [=](int f, int n) { note("rowsInserted " + At(f, n)); });
    QObject::connect(grid, &TCalcora::rowsRemoved, grid, [=](int f, int n) { note("rowsRemoved " + At(f, n)); });
    QObject::connect(grid, &TCalcora::columnsInserted, grid, [=](int f, int n) { note("columnsInserted " + At(f, n)); });
    QObject::connect(grid, &TCalcora::columnsRemoved, grid, [=](int f, int n) { note("columnsRemoved " + At(f, n)); });
    // For moves the pair is the old index and the new one.
    QObject::connect(grid, &TCalcora::rowMoved, grid, [=](int f, int t) { note("rowMoved " + At(f, t)); });
    QObject::connect(grid, &TCalcora::columnMoved, grid, [=](int f, int t) { note("columnMoved " + At(f, t)); });
    QObject::connect(grid, &TCalcora::sheetCleared, grid, [=] { note("sheetCleared"); });
    QObject::connect(grid, &TCalcora::buttonClicked, grid, [=](int c, int r, const QString& n, const QString& t) {
      note("button " + At(c, r) + " " + n.toStdString() + " " + t.toStdString());
    });
    QObject::connect(grid, &TCalcora::checkBoxClicked, grid, [=](int c, int r, const QString& n, bool on) {
      note("check " + At(c, r) + " " + n.toStdString() + (on ? " on" : " off"));
    });
    QObject::connect(grid, &TCalcora::comboBoxChanged, grid, [=](int c, int r, const QString& n, const QString& t) {
      note("combo " + At(c, r) + " " + n.toStdString() + " " + t.toStdString());
    });
    QObject::connect(grid, &TCalcora::spinEditChanged, grid, [=](int c, int r, const QString& n, int v) {
      note("spin " + At(c, r) + " " + n.toStdString() + " " + std::to_string(v));
    });
    QObject::connect(grid, &TCalcora::entryError, grid, [=](int c, int r, const QString& e) {
      note("entryError " + At(c, r) + " " + e.toStdString());
    });
    QObject::connect(grid, &TCalcora::typeViolation, grid, [=](int c, int r, const QString& e) {
      note("typeViolation " + At(c, r) + " " + e.toStdString());
    });
  }

  // Where keys go: the editor while it is open, the grid otherwise.
  QWidget* Keys() const {
    // The editor pointer is tested as well as the mode, so a null editor falls back to the grid.
    QWidget* editor = grid->InplaceEditor();
    return grid->EditorMode() && editor ? editor : static_cast<QWidget*>(grid);
  }
  void Type(const std::string& text) { TypeText(Keys(), text); }
  // The target is looked up again at each call, so a key pressed after Type goes to the editor if
  // the typing opened it.
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) { PressKey(Keys(), key, mods); }
  void Click(Longint c, Longint r) {
    // The rectangle is used in viewport coordinates and the click goes to its middle, away from
    // the cell's borders.
    const TRect rect = grid->CellRect(c, r);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2));
  }
  // Compares whole lines, so counting "cell 4,2" does not take in "cell 4,20".
  long Count(const std::string& what) const { return std::count(Log.begin(), Log.end(), what); }

  // Shared by the recording slots and the tests' handlers; comparisons depend on the order in
  // which they append.
  std::vector<std::string> Log;
};

// Only the cell signals are compared here, because the moves among the cases also log the current
// cell and the selection.
TEST_F(GridSignals, EveryPathThatChangesACellSignalsItAndNothingElseDoes) {
  grid->SetCellText(1, 1, "2");
  grid->SetCellText(1, 2, "=a1*3");
  grid->SetShowoptions(ssvalue);  // entering a formula cell changes nothing shown
  // Moves the current cell away from the cells the first cases write to, so that being current
  // plays no part in what they signal.
  ASSERT_TRUE(grid->MoveCurrent(6, 6));
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> cells;  // the cellChanged signals it gives, in order
  };
  // The cases build on one another. Setting 1,1 to 5 signals that cell alone, because 1,2 keeps
  // its old result until the recomputation, which then signals 1,2 for the new product and 3,3 for
  // the format set just before. The second recomputation finds nothing left to change.
  const Case cases[] = {
      {"SetCellText", [&] { grid->SetCellText(3, 3, "7"); }, {"cell 3,3"}},
      {"SetCellText with the same entry", [&] { grid->SetCellText(3, 3, "7"); }, {}},
      {"SetCells", [&] { grid->SetCells(4, 4, "x"); }, {"cell 4,4"}},
      {"SetCells with the same text", [&] { grid->SetCells(4, 4, "x"); }, {}},
      {"SetCellText of a cell others read", [&] { grid->SetCellText(1, 1, "5"); }, {"cell 1,1"}},
      {"a format, shown once the cell is computed", [&] { grid->SetCellFormat(3, 3, ffFixed, 3); }, {}},
      {"a recomputation", [&] { grid->RecalculateAll(); }, {"cell 1,2", "cell 3,3"}},
      {"a recomputation that changes nothing", [&] { grid->RecalculateAll(); }, {}},
      {"moving across cells without typing", [&] {
         // With values shown, the formula cell looks the same whether it is current or not, so
         // going onto it and off again signals nothing.
         grid->MoveCurrent(1, 2);
         grid->MoveCurrent(1, 1);
       }, {}},
      {"moving onto a formula cell that shows its source", [&] {
         // The option is switched while 1,1, which holds no formula, is current, so the switch
         // itself adds no cell signal; the move onto 1,2 replaces its result by its source.
         grid->SetShowoptions(ssformulas);
         grid->MoveCurrent(1, 2);
       }, {"cell 1,2"}},
  };
  for (const Case& c : cases) {
    Log.clear();
    c.run();
    std::vector<std::string> cells;
    for (const std::string& s : Log)
      if (s.starts_with("cell ")) cells.push_back(s);
    EXPECT_EQ(cells, c.cells) << c.what;
  }
  // 5 times 3. CellValue holds the result even now, while the cell shows its source.
  EXPECT_EQ(grid->Cell(1, 2)->CellValue, "15.00");
}

TEST_F(GridSignals, TypedEntrySignalsEachStoredKeyThenTheResultThenTheMove) {
  ASSERT_TRUE(grid->MoveCurrent(2, 3));
  grid->SetCellText(1, 1, "2");
  std::vector<std::string> shownAtSignal;
  // Reads the cell from inside the slot, which shows that the new text is already in place when
  // the signal comes.
  QObject::connect(grid, &TCalcora::cellChanged, grid, [&](int c, int r) {
    if (c == 2 && r == 3) shownAtSignal.push_back(grid->Cells(2, 3));
  });
  // Drops the lines of the move and of the entry in 1,1, which came before the typing.
  Log.clear();
  Type("=a1*2");
  Press(Qt::Key_Down);
  // Five keys give five signals, and leaving the cell gives a sixth, when the formula is computed:
  // 2 times 2, shown as 4.00.
  EXPECT_EQ(shownAtSignal, (std::vector<std::string>{"=", "=a", "=a1", "=a1*", "=a1*2", "4.00"}));
  // The move is one operation: its cell change first, the current cell after it.
  ASSERT_GE(Log.size(), 3u);
  // The lines before these belong to the typing. Going back three from the end needs at least
  // three entries, which the assertion above makes sure of.
  EXPECT_EQ(std::vector<std::string>(Log.end() - 3, Log.end()),
            (std::vector<std::string>{"cell 2,3", "current 2,4 from 2,3", "selection"}));
}

TEST_F(GridSignals, CurrentCellAndSelectionSignalOncePerOperation) {
  // The "from" cell of a case shows where the one before it ended: after Shift+Down the current
  // cell is still 2,2, as the SetSelection case confirms. SetSelection makes the corner 4,5 the
  // current cell.
  ExpectSignals({
      {"MoveCurrent", [&] { grid->MoveCurrent(3, 4); }, {"current 3,4 from 1,1", "selection"}},
      {"MoveCurrent to the current cell", [&] { grid->MoveCurrent(3, 4); }, {}},
      {"a click", [&] { Click(2, 2); }, {"current 2,2 from 3,4", "selection"}},
      {"Shift+Down extends the range only", [&] { Press(Qt::Key_Down, Qt::ShiftModifier); }, {"selection"}},
      {"SetSelection", [&] { grid->SetSelection({4, 5, 6, 7}); }, {"current 4,5 from 2,2", "selection"}},
      {"a refused move onto a locked cell", [&] {
         // The current cell is 4,5, so Down aims at exactly this cell. The refusal leaves the
         // range as it is too, so not even a selection signal comes.
         grid->LockCell(4, 6);
         Press(Qt::Key_Down);
       }, {}},
  });
}

TEST_F(GridSignals, StructureChangesSignalWhatTheyDid) {
  // The indexes follow from the counts, which include row 0 and column 0. The grid starts with 40
  // rows; one inserted and one deleted leave 40, so AddRow makes row 40 and SetRowCount(45) adds
  // rows 41 to 44. The columns go from 10 to 11 and back to 10, so SetColCount(8) removes columns
  // 8 and 9.
  ExpectSignals({
      {"InsertRow", [&] { grid->InsertRow(3); }, {"rowsInserted 3,1"}},
      {"DeleteRow", [&] { grid->DeleteRow(5); }, {"rowsRemoved 5,1"}},
      {"AddRow", [&] { grid->AddRow(); }, {"rowsInserted 40,1"}},
      {"AddCol", [&] { grid->AddCol(); }, {"columnsInserted 10,1"}},
      {"DeleteCol", [&] { grid->DeleteCol(10); }, {"columnsRemoved 10,1"}},
      {"MoveRow", [&] { grid->MoveRow(2, 6); }, {"rowMoved 2,6"}},
      {"MoveColumn", [&] { grid->MoveColumn(5, 3); }, {"columnMoved 5,3"}},
      {"SetRowCount up", [&] { grid->SetRowCount(45); }, {"rowsInserted 41,4"}},
      {"SetColCount down", [&] { grid->SetColCount(8); }, {"columnsRemoved 8,2"}},
      {"MakeNewSheet", [&] { grid->MakeNewSheet(); }, {"sheetCleared"}},
  });
}

TEST_F(GridSignals, ARowDraggedByItsHeaderSignalsTheMoveAfterOnRowMoved) {
  grid->OnRowMoved = [&](Longint from, Longint to) { Log.push_back("OnRowMoved " + At(from, to)); };
  // Column 0 holds the row headers. Both points are worked out before the drag begins, from the
  // middle of the headers of rows 2 and 4.
  DragOn(grid->viewport(), [&] {
    const TRect r = grid->CellRect(0, 2);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }(), [&] {
    const TRect r = grid->CellRect(0, 4);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }());
  EXPECT_EQ(Log, (std::vector<std::string>{"OnRowMoved 2,4", "rowMoved 2,4"}));
}

TEST_F(GridSignals, EntrySignalsComeAfterTheirEventsAndFollowTheCellTheHandlerMoved) {
  // The error handler inserts a row above the failing cell: the signals name the cell
  // where it is once they come.
  grid->OnCellEntryError = [&](Longint c, Longint r, Tctype, const std::string&, std::string&) {
    Log.push_back("OnCellEntryError " + At(c, r));
    grid->OnCellEntryError = nullptr;
    // Pushes the failing cell from row 5 to row 6 while its entry is still being handled.
    grid->InsertRow(1);
  };
  grid->SetCellText(2, 5, "=1/0");
  // The event names the cell where it was entered, the signals where it has moved to. The
  // insertion happens inside the handler, yet its signal comes last, after those of the entry that
  // led to it.
  EXPECT_EQ(Log, (std::vector<std::string>{"OnCellEntryError 2,5", "cell 2,6", "entryError 2,6 =1/0",
                                           "rowsInserted 1,1"}));
  EXPECT_EQ(grid->Cells(2, 6), "=1/0");

  // A refused type: the handler's replacement is what the cell shows when the signals come.
  grid->SetCellType(3, 3, ctdate);
  grid->OnCellTypeViol = [&](Longint c, Longint r, Tctype, Tctype, const std::string& text,
                             std::string& replacement, bool&) {
    Log.push_back("OnCellTypeViol " + At(c, r) + " " + text);
    replacement = "?";
  };
  std::string shownAtSignal;
  // A slot may take fewer arguments than the signal sends; the refused text is left out here, as
  // only the cell's own text is wanted.
  QObject::connect(grid, &TCalcora::typeViolation, grid, [&](int c, int r) { shownAtSignal = grid->Cells(c, r); });
  Log.clear();
  grid->SetCellText(3, 3, "abc");
  // The signal carries the refused text "abc", although the cell already shows the replacement.
  EXPECT_EQ(Log, (std::vector<std::string>{"OnCellTypeViol 3,3 abc", "cell 3,3", "typeViolation 3,3 abc"}));
  EXPECT_EQ(shownAtSignal, "?");
  // Without a handler the entry is computed as the cell's type says, and signalled.
  grid->OnCellTypeViol = nullptr;
  Log.clear();
  grid->SetCellType(3, 5, ctdate);
  grid->SetCellText(3, 5, "12");
  // Counts one line instead of comparing the log, so other signals of these two calls do not
  // matter; the log is printed if the count is wrong.
  EXPECT_EQ(Count("typeViolation 3,5 12"), 1) << ::testing::PrintToString(Log);
}

TEST_F(GridSignals, ChangesBeforeAnErrorAreSignalledFromTheEventLoop) {
  grid->OnCellEntryError = [](Longint, Longint, Tctype, const std::string&, std::string&) {
    throw EConvertError("the handler's error");
  };
  // The handler's exception passes through the grid to the caller, but the change made before it
  // stays and its signals stay queued.
  EXPECT_THROW(grid->SetCellText(2, 5, "=1/0"), EConvertError);
  EXPECT_TRUE(Log.empty()) << "no slot runs while the error goes on";
  // Delivers what was left waiting, in the order a call without an exception gives: the cell
  // change, then the entry error.
  QCoreApplication::processEvents();
  EXPECT_EQ(Log, (std::vector<std::string>{"cell 2,5", "entryError 2,5 =1/0"}));
}

TEST_F(GridSignals, ControlSignalsComeAfterTheirEvents) {
  grid->MakeButton(2, 2, "Go", "");
  grid->MakeCheckBox(3, 2, "Tick", false, "");
  grid->MakeSpinEdit(4, 2, 4, "");
  grid->MakeComboBox(5, 2, csDropDownList, "");
  grid->AddComboItem(5, 2, "One");
  grid->AddComboItem(5, 2, "Two");
  grid->OnButtonClick = [&](Longint c, Longint r, const std::string&, const std::string&) {
    Log.push_back("OnButtonClick " + At(c, r));
  };
  grid->OnCheckClick = [&](Longint c, Longint r, const std::string&, bool) { Log.push_back("OnCheckClick " + At(c, r)); };
  grid->OnSpinChange = [&](Longint c, Longint r, const std::string&, Longint) { Log.push_back("OnSpinChange " + At(c, r)); };
  grid->OnComboChange = [&](Longint c, Longint r, const std::string&, const std::string&) {
    Log.push_back("OnComboChange " + At(c, r));
  };
  // Leaves out the lines for cells, the current cell and the selection, which using a control can
  // add, so that a control's event and signal stand side by side.
  auto controlSignals = [&] {
    std::vector<std::string> kept;
    for (const std::string& s : Log)
      if (!s.starts_with("cell") && !s.starts_with("current") && s != "selection") kept.push_back(s);
    return kept;
  };
  Log.clear();
  grid->Cell(2, 2)->Button->click();
  // The name in the signal is made of the kind of control and its cell, here Buttoncol2row2; the
  // button's caption follows it.
  EXPECT_EQ(controlSignals(), (std::vector<std::string>{"OnButtonClick 2,2", "button 2,2 Buttoncol2row2 Go"}));
  Log.clear();
  grid->Cell(3, 2)->CheckBox->click();
  EXPECT_EQ(controlSignals(), (std::vector<std::string>{"OnCheckClick 3,2", "check 3,2 Checkboxcol3row2 on"}));
  Log.clear();
  // The value is set by the program, not by a user, and still gives both the event and the signal.
  grid->Cell(4, 2)->SpinEdit->SetValue(6);
  EXPECT_EQ(controlSignals(), (std::vector<std::string>{"OnSpinChange 4,2", "spin 4,2 Spineditcol4row2 6"}));
  EXPECT_EQ(Count("cell 4,2"), 1) << "the value written into the cell";
  EXPECT_EQ(grid->Cells(4, 2), "6");
  Log.clear();
  TComboBox& box = *grid->Cell(5, 2)->ComboBox;  // chosen from its list, as a user does
  box.showPopup();
  QAbstractItemView* list = box.view();
  // The popup is a window of its own and must be on screen before a click can reach its list.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // List rows count from 0, so row 1 is the second item, "Two".
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  EXPECT_EQ(controlSignals(), (std::vector<std::string>{"OnComboChange 5,2", "combo 5,2 Combocol5row2 Two"}));
}

TEST_F(GridSignals, ASlotMayDeleteTheRowOfTheButtonThatSignalled) {
  grid->MakeButton(2, 5, "Delete me", "");
  grid->SetCellText(3, 6, "=1+2");
  // Deletes the row, and with it the button, while that button's click() is still running. The
  // button must therefore outlast its own signal.
  QObject::connect(grid, &TCalcora::buttonClicked, grid, [&](int, int row) { grid->DeleteRow(row); });
  grid->Cell(2, 5)->Button->click();
  // Lets deletions that were put off take place before the grid is checked.
  FinishDeletions();
  EXPECT_EQ(grid->RowCount(), 39);
  // Row 5 is now the former row 6, which had no button.
  EXPECT_EQ(grid->Cell(2, 5)->Button, nullptr);
  EXPECT_EQ(grid->Cells(3, 5), "3.00") << "the row below moved up";
  EXPECT_EQ(Count("rowsRemoved 5,1"), 1);
  EXPECT_EQ(grid->StoreFault(), "");
  // The grid goes on working.
  grid->SetCellText(2, 5, "4");
  EXPECT_EQ(grid->Cells(2, 5), "4.00");
}

TEST_F(GridSignals, ASlotMayDeleteTheRowOfTheCellBeingTypedInto) {
  ASSERT_TRUE(grid->MoveCurrent(2, 3));
  // Marks the row below, so that it can be recognised once it has moved up.
  grid->SetCellText(2, 4, "9");
  QObject::connect(grid, &TCalcora::cellChanged, grid, [&](int c, int r) {
    // Typing first signals the cell as "5". Waiting for the computed "5.00" puts the deletion in
    // the middle of the move that Down started, not in the typing.
    if (c == 2 && r == 3 && grid->Cells(2, 3) == "5.00") grid->DeleteRow(3);
  });
  Type("5");
  Press(Qt::Key_Down);
  EXPECT_EQ(grid->RowCount(), 39);
  EXPECT_EQ(grid->Cells(2, 3), "9.00") << "the row below took its place";
  EXPECT_EQ(grid->StoreFault(), "");
  EXPECT_EQ(Count("rowsRemoved 3,1"), 1);
  Type("8");
  Press(Qt::Key_Down);
  // The entry went into whichever cell was current, and Down then moved one row on, so the cell to
  // look at is the one above the current cell. This leaves open where the deletion put the current
  // cell.
  EXPECT_EQ(grid->Cell(grid->Col(), grid->Row() - 1)->CellValue, "8.00");
}

TEST_F(GridSignals, ASlotMayMakeANewSheetWhileTheSignalsOfTheMoveAreSent) {
  // Gives the sheet a control, to check below that the new sheet does not keep it.
  grid->MakeSpinEdit(4, 4, 1, "");
  ASSERT_TRUE(grid->MoveCurrent(2, 3));
  bool cleared = false;
  QObject::connect(grid, &TCalcora::cellChanged, grid, [&](int c, int r) {
    if (!cleared && c == 2 && r == 3 && grid->Cells(2, 3) == "7.00") {
      // Set before the call, so that cell signals caused by the new sheet cannot start another
      // one.
      cleared = true;
      grid->MakeNewSheet();
    }
  });
  Type("7");
  Press(Qt::Key_Down);
  FinishDeletions();
  ASSERT_TRUE(cleared);
  EXPECT_EQ(grid->Cells(2, 3), "");
  EXPECT_EQ(grid->Cell(4, 4)->SpinEdit, nullptr);
  EXPECT_EQ(Count("sheetCleared"), 1);
  const auto told = std::find(Log.begin(), Log.end(), "cell 2,3");
  EXPECT_LT(told - Log.begin(), std::find(Log.begin(), Log.end(), "sheetCleared") - Log.begin())
      << "what the slot changed comes after what it was told";
  EXPECT_EQ(grid->StoreFault(), "");
  Type("3");
  Press(Qt::Key_Down);
  // The 3 lands in row 4: the move that Down began was completed although the sheet was replaced
  // during it.
  EXPECT_EQ(grid->Cells(2, 4), "3.00");
}

TEST_F(GridSignals, ASlotThatMovesTheCurrentCellIsToldOfItsOwnMove) {
  QObject::connect(grid, &TCalcora::currentCellChanged, grid, [&](int c, int r) {
    // The test for 3,3 also ends the recursion, since the signal for 5,5 does not match it.
    if (c == 3 && r == 3) grid->MoveCurrent(5, 5);  // a cell the program keeps users out of
  });
  // One call gives two current-cell signals, the second starting from 3,3, but a single selection
  // signal at the end.
  grid->MoveCurrent(3, 3);
  EXPECT_EQ(grid->Col(), 5);
  EXPECT_EQ(grid->Row(), 5);
  // The selection is compared once the current cell has settled.
  EXPECT_EQ(Log, (std::vector<std::string>{"current 3,3 from 1,1", "current 5,5 from 3,3", "selection"}));
}

// A grid queues a signal only once something was connected to it: every way Qt offers
// to connect must reach the grid, or a receiver would hear nothing.
TEST(GridSignalReceivers, EveryWayOfConnectingHearsCellChangesAndEntrySignals) {
  struct TWay {
    const char* what;
    // Connects to cellChanged and typeViolation of `grid`; answers how many of each
    // the receiver has heard so far.
    std::function<std::function<std::pair<int, int>()>(TCalcora& grid, QObject& owner)> connect;
  };
  const TWay ways[] = {
      {"member-function pointers and a functor",
       [](TCalcora& grid, QObject& owner) {
         // Held by both slots and by the returned function, so the counters live on after this
         // function returns.
         auto heard = std::make_shared<std::pair<int, int>>();
         QObject::connect(&grid, &TCalcora::cellChanged, &owner, [heard] { ++heard->first; });
         QObject::connect(&grid, &TCalcora::typeViolation, &owner, [heard] { ++heard->second; });
         return std::function<std::pair<int, int>()>([heard] { return *heard; });
       }},
      {"signature strings, relayed by a second grid's signals",
       [](TCalcora& grid, QObject& owner) {
         // The owner is the parent and deletes the relay. The relay gets no entries itself, so
         // whatever its spies hear must have come from the grid under test.
         auto* relay = new TCalcora(static_cast<QWidget*>(&owner));
         QObject::connect(&grid, SIGNAL(cellChanged(int,int)), relay, SIGNAL(cellChanged(int,int)));
         QObject::connect(&grid, SIGNAL(typeViolation(int,int,QString)), relay,
                          SIGNAL(typeViolation(int,int,QString)));
         // A spy cannot be copied, while std::function needs captures that can be, hence the
         // shared pointers.
         auto cells = std::make_shared<QSignalSpy>(relay, &TCalcora::cellChanged);
         auto types = std::make_shared<QSignalSpy>(relay, &TCalcora::typeViolation);
         return std::function<std::pair<int, int>()>(
             [cells, types] { return std::pair<int, int>(cells->count(), types->count()); });
       }},
      {"meta-methods",
       [](TCalcora& grid, QObject& owner) {
         auto* relay = new TCalcora(static_cast<QWidget*>(&owner));
         const QMetaObject& meta = TCalcora::staticMetaObject;
         for (const char* signal : {"cellChanged(int,int)", "typeViolation(int,int,QString)"}) {
           // The lookup needs the normalized signature, without spaces and with QString for a
           // const reference; any other spelling gives no valid method to connect.
           const QMetaMethod method = meta.method(meta.indexOfSignal(signal));
           QObject::connect(&grid, method, relay, method);
         }
         auto cells = std::make_shared<QSignalSpy>(relay, &TCalcora::cellChanged);
         auto types = std::make_shared<QSignalSpy>(relay, &TCalcora::typeViolation);
         return std::function<std::pair<int, int>()>(
             [cells, types] { return std::pair<int, int>(cells->count(), types->count()); });
       }},
      {"a signal spy",
       [](TCalcora& grid, QObject&) {
         // Here the spies are the receivers on the grid itself, one made from a member-function
         // pointer and one from a signature string.
         auto cells = std::make_shared<QSignalSpy>(&grid, &TCalcora::cellChanged);
         auto types = std::make_shared<QSignalSpy>(&grid, SIGNAL(typeViolation(int,int,QString)));
         return std::function<std::pair<int, int>()>(
             [cells, types] { return std::pair<int, int>(cells->count(), types->count()); });
       }},
  };
  for (const TWay& way : ways) {
    QWidget form;
    // A fresh grid for each way, so that a connection made by one cannot make the next one pass.
    auto* grid = new TCalcora(&form);
    grid->SetColCount(6);
    grid->SetRowCount(6);
    grid->HandleNeeded();
    // Entries before anything listens, then after.
    grid->SetCellText(1, 1, "1");
    grid->SetCellType(2, 2, ctdate);
    grid->SetCellText(2, 2, "12");
    const auto heard = way.connect(*grid, form);
    grid->SetCellText(1, 1, "2");
    grid->SetCellText(2, 2, "13");
    // Two cell changes, in 1,1 and 2,2, and one refusal, as 13 is not a date. The entries made
    // before connecting are not delivered late; they would raise the counts to 4 and 2.
    EXPECT_EQ(heard(), (std::pair<int, int>(2, 1))) << way.what;
    // A receiver gone and another one connected: heard again.
    QObject::disconnect(grid, &TCalcora::cellChanged, nullptr, nullptr);
    int later = 0;
    QObject::connect(grid, &TCalcora::cellChanged, &form, [&] { ++later; });
    grid->SetCellText(1, 1, "3");
    EXPECT_EQ(later, 1) << way.what;
  }
}

}  // namespace
}  // namespace calcora::testing
