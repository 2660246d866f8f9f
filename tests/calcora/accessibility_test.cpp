// The grid through Qt's accessibility API, as a screen reader's bridge reads it: a
// table whose cells are named by their addresses and carry their shown texts, their
// formulas and failed entries, header cells, selection, the current cell as focus
// child, a cell's controls as its children, and the events the grid sends.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/ui/controls.h"
#include "qt_test_support.h"

namespace calcora {
namespace {

using testing::PressKey;
using testing::TypeText;

// What one event told: its type, the child it names, and for a table change its kind
// and first row and column.
struct Recorded {
  QAccessible::Event type;
  int child;
  int change = -1;
  int row = -1, column = -1;
};

std::vector<Recorded>* gRecorded = nullptr;
QObject* gWatched = nullptr;

void Record(QAccessibleEvent* event) {
  if (!gRecorded || event->object() != gWatched) return;
  Recorded r{event->type(), event->child()};
  if (event->type() == QAccessible::TableModelChanged) {
    auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
    r.change = change->modelChangeType();
    r.row = change->firstRow();
    r.column = change->firstColumn();
  }
  gRecorded->push_back(r);
}

// A form holding a shown grid of 6 columns and 8 rows (one fixed of each), with
// header texts, and the grid's accessible interface.
class GridAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    form.resize(600, 400);
    grid = new TCalcora(&form);
    grid->setGeometry(0, 0, 560, 360);
    grid->SetColCount(6);
    grid->SetRowCount(8);
    grid->SetOptions(grid->Options() | goEditing);
    for (Longint c = 1; c < 6; ++c) grid->SetCells(c, 0, std::string(1, char('A' + c - 1)));
    for (Longint r = 1; r < 8; ++r) grid->SetCells(0, r, std::to_string(r));
    form.show();
    grid->HandleNeeded();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
  }
  void TearDown() override {
    QAccessible::installUpdateHandler(previousHandler);
    gRecorded = nullptr;
    ResetSettings();
  }

  // Types an entry into (c, r) through the editor and leaves the cell downwards.
  void Enter(Longint c, Longint r, const std::string& text) {
    ASSERT_TRUE(grid->MoveCurrent(c, r));
    TypeText(grid, text);
    PressKey(grid, Qt::Key_Down);
  }

  QAccessibleInterface* CellAt(Longint c, Longint r) {
    return table->tableInterface()->cellAt(static_cast<int>(r - 1), static_cast<int>(c - 1));
  }

  void StartRecording() {
    gRecorded = &events;
    gWatched = grid;
    previousHandler = QAccessible::installUpdateHandler(&Record);
  }

  QWidget form;
  TCalcora* grid = nullptr;  // owned by the form
  QAccessibleInterface* table = nullptr;
  std::vector<Recorded> events;
  QAccessible::UpdateHandler previousHandler = nullptr;
};

TEST_F(GridAccess, TheGridIsATableOfItsCellsWithHeaderCells) {
  Enter(2, 3, "12");
  Enter(3, 4, "=b3*2");
  ASSERT_EQ(grid->Cells(3, 4), "24.00");

  EXPECT_EQ(table->role(), QAccessible::Table);
  QAccessibleTableInterface* t = table->tableInterface();
  EXPECT_EQ(t->rowCount(), 7);
  EXPECT_EQ(t->columnCount(), 5);
  EXPECT_EQ(table->childCount(), 6 * 8);
  EXPECT_EQ(t->columnDescription(1), QStringLiteral("B"));
  EXPECT_EQ(t->rowDescription(2), QStringLiteral("3"));

  // Each cell: its address, its shown text, and the formula behind a computed text.
  struct Expected {
    Longint col, row;
    const char* name;
    const char* value;
    const char* description;
  };
  const Expected cells[] = {
      {2, 3, "B3", "12.00", "12"},
      {3, 4, "C4", "24.00", "=b3*2"},
      {5, 7, "E7", "", ""},
  };
  for (const Expected& e : cells) {
    QAccessibleInterface* cell = CellAt(e.col, e.row);
    ASSERT_NE(cell, nullptr) << e.name;
    EXPECT_EQ(cell->role(), QAccessible::Cell) << e.name;
    EXPECT_EQ(cell->text(QAccessible::Name), QString::fromLatin1(e.name));
    EXPECT_EQ(cell->text(QAccessible::Value), QString::fromLatin1(e.value)) << e.name;
    EXPECT_EQ(cell->text(QAccessible::Description), QString::fromLatin1(e.description)) << e.name;
    ASSERT_NE(cell->textInterface(), nullptr) << e.name;
    EXPECT_EQ(cell->textInterface()->text(0, -1), QString::fromLatin1(e.value)) << e.name;
    EXPECT_EQ(cell->parent(), table) << e.name;
    const int index = static_cast<int>(e.row * 6 + e.col);
    EXPECT_EQ(table->indexOfChild(cell), index) << e.name;
    EXPECT_EQ(table->child(index), cell) << e.name;
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr) << e.name;
    EXPECT_EQ(place->rowIndex(), e.row - 1);
    EXPECT_EQ(place->columnIndex(), e.col - 1);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(place->columnHeaderCells()[0]->text(QAccessible::Name),
              QString::fromStdString(grid->Cells(e.col, 0)));
    ASSERT_EQ(place->rowHeaderCells().size(), 1);
    EXPECT_EQ(place->rowHeaderCells()[0]->role(), QAccessible::RowHeader);
    EXPECT_EQ(place->rowHeaderCells()[0]->text(QAccessible::Name),
              QString::fromStdString(grid->Cells(0, e.row)));
    // Where the cell is on the screen, for a reader's pointer.
    const QRect at = cell->rect();
    EXPECT_EQ(table->childAt(at.center().x(), at.center().y()), cell) << e.name;
  }
  EXPECT_EQ(table->child(2), table->child(2));  // one interface per cell
  EXPECT_EQ(table->child(6 * 8), nullptr);
  EXPECT_EQ(t->cellAt(7, 0), nullptr);
}

TEST_F(GridAccess, AFailedEntryIsTheCellsDescriptionUntilAGoodOneReplacesIt) {
  Enter(2, 2, "=1/0");
  ASSERT_EQ(grid->Cells(2, 2), "=1/0");  // the failed entry stays as typed
  QAccessibleInterface* cell = CellAt(2, 2);
  ASSERT_NE(cell, nullptr);
  // The same text as the failed-entry mark's tooltip.
  EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("B2: Divide by Zero"));

  Enter(2, 2, "=1/4");
  cell = CellAt(2, 2);
  EXPECT_EQ(cell->text(QAccessible::Value), QStringLiteral("0.25"));
  EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("=1/4"));
}

TEST_F(GridAccess, SelectionAndTheCurrentCellAsFocusChild) {
  grid->SetSelection({.Left = 2, .Top = 2, .Right = 3, .Bottom = 4});
  QAccessibleTableInterface* t = table->tableInterface();
  EXPECT_EQ(t->selectedCellCount(), 6);
  EXPECT_EQ(t->selectedCells().size(), 6);
  EXPECT_TRUE(CellAt(3, 4)->tableCellInterface()->isSelected());
  EXPECT_TRUE(CellAt(3, 4)->state().selected);
  EXPECT_FALSE(CellAt(4, 4)->state().selected);
  EXPECT_EQ(table->focusChild(), CellAt(2, 2));
  EXPECT_TRUE(CellAt(2, 2)->state().focused);
  EXPECT_FALSE(CellAt(3, 3)->state().focused);
  EXPECT_TRUE(t->selectedRows().isEmpty());

  EXPECT_TRUE(t->selectRow(3));
  EXPECT_EQ(t->selectedRows(), QList<int>{3});
  EXPECT_TRUE(t->isRowSelected(3));
  EXPECT_EQ(t->selectedCellCount(), 5);
  EXPECT_TRUE(t->selectColumn(1));
  EXPECT_EQ(t->selectedColumns(), QList<int>{1});
  EXPECT_EQ(table->focusChild(), CellAt(2, 1));
}

// Qt hands events on only while a screen reader's bridge is active: these tests run
// on the accessibility bus (tests/accessibility_bus.sh, which makes them required), and
// are skipped where no bridge is, as on the offscreen platform.
class GridAccessEvents : public GridAccess {
 protected:
  void SetUp() override {
    GridAccess::SetUp();
    if (HasFatalFailure()) return;
    // The bridge connects to the bus once the event loop has run a little.
    const bool required = qEnvironmentVariableIsSet("CALCORA_ACCESSIBILITY_REQUIRED");
    const bool active = QTest::qWaitFor([] { return QAccessible::isActive(); }, required ? 10000 : 0);
    if (!active && required) FAIL() << "no accessibility bridge became active";
    if (!active) GTEST_SKIP() << "no accessibility bridge on this platform";
  }
};

TEST_F(GridAccessEvents, TellTheCurrentCellTextsSelectionAndStructure) {
  ASSERT_TRUE(grid->MoveCurrent(2, 2));
  StartRecording();

  PressKey(grid, Qt::Key_Down);  // the current cell moves to (2, 3)
  auto has = [&](QAccessible::Event type, int child) {
    for (const Recorded& r : events)
      if (r.type == type && r.child == child) return true;
    return false;
  };
  EXPECT_TRUE(has(QAccessible::Focus, 3 * 6 + 2));
  EXPECT_TRUE(has(QAccessible::SelectionWithin, -1));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(grid)->focusChild(), CellAt(2, 3));

  events.clear();
  grid->SetCellText(4, 5, "7");
  auto changes = [&](QAccessibleTableModelChangeEvent::ModelChangeType kind) {
    std::vector<Recorded> found;
    for (const Recorded& r : events)
      if (r.type == QAccessible::TableModelChanged && r.change == kind) found.push_back(r);
    return found;
  };
  const auto data = changes(QAccessibleTableModelChangeEvent::DataChanged);
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.back().row, 4);
  EXPECT_EQ(data.back().column, 3);

  events.clear();
  grid->SetCells(3, 0, "Cost");  // a header cell is named by its text
  EXPECT_TRUE(has(QAccessible::NameChanged, 0 * 6 + 3));
  EXPECT_EQ(CellAt(3, 1)->tableCellInterface()->columnHeaderCells()[0]->text(QAccessible::Name),
            QStringLiteral("Cost"));

  // A row inserted: the table tells it, and the cells read from their new places.
  events.clear();
  grid->InsertRow(2);
  EXPECT_FALSE(changes(QAccessibleTableModelChangeEvent::ModelReset).empty());
  EXPECT_EQ(table->tableInterface()->rowCount(), 8);
  EXPECT_EQ(CellAt(4, 6)->text(QAccessible::Value), QStringLiteral("7.00"));
  EXPECT_EQ(CellAt(4, 6)->text(QAccessible::Name), QStringLiteral("D6"));
}

TEST_F(GridAccess, ACellsControlsAreItsChildren) {
  grid->MakeButton(2, 3, "Go", "");
  grid->MakeCheckBox(2, 3, "Sure", true, "");
  QAccessibleInterface* cell = CellAt(2, 3);
  ASSERT_EQ(cell->childCount(), 2);
  const TCell* record = grid->Cell(2, 3);
  EXPECT_EQ(cell->child(0)->object(), static_cast<QObject*>(record->CheckBox));
  EXPECT_EQ(cell->child(1)->object(), static_cast<QObject*>(record->Button));
  EXPECT_EQ(cell->child(1)->role(), QAccessible::Button);
  EXPECT_EQ(cell->indexOfChild(cell->child(1)), 1);
  EXPECT_EQ(CellAt(3, 3)->childCount(), 0);
  grid->RemoveButton(2, 3);
  EXPECT_EQ(cell->childCount(), 1);
}

}  // namespace
}  // namespace calcora
