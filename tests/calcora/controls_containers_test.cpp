// The grid's cell controls among Qt's containers: they are part of the grid's view,
// so a splitter, a tab page, a layout and hiding the grid treat them as part of the
// grid; their names stay among the components of the grid's parent, and the keys
// they leave unused are not the grid's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/ui/errors.h"
#include "calcora/runtime/format_settings.h"
#include "qt_test_support.h"

namespace calcora::testing {
namespace {

// A form that names its components, as a designed form does.
class TNamingForm : public QWidget, public TComponent {};

// A grid with a button, a check box, a combo box and a spin edit in view.
std::vector<QWidget*> MakeControls(TCalcora& grid) {
  grid.HandleNeeded();
  grid.MakeButton(1, 1, "Go", "");
  grid.MakeCheckBox(2, 2, "Tick", true, "");
  grid.MakeComboBox(3, 3, csDropDown, "");
  grid.MakeSpinEdit(1, 4, 5, "");
  return {grid.Cell(1, 1)->Button, grid.Cell(2, 2)->CheckBox, grid.Cell(3, 3)->ComboBox,
          grid.Cell(1, 4)->SpinEdit};
}

// Each control sits at its place over its cell, in the viewport's coordinates.
void ExpectOverTheirCells(const TCalcora& grid) {
  const TRect button = grid.CellRect(1, 1), spin = grid.CellRect(1, 4);
  EXPECT_EQ(grid.Cell(1, 1)->Button->Left(), button.Left + 1);
  EXPECT_EQ(grid.Cell(1, 1)->Button->Top(), button.Top + 1);
  EXPECT_EQ(grid.Cell(1, 4)->SpinEdit->Left(), spin.Left + 1);
  EXPECT_EQ(grid.Cell(1, 4)->SpinEdit->Top(), spin.Bottom - grid.Cell(1, 4)->SpinEdit->Height());
}

class ControlsInContainers : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  void TearDown() override { ResetSettings(); }

  // A grid at `at` on a plain form of `size`.
  static TCalcora* GridOn(QWidget& form, QSize size, QRect at) {
    form.resize(size);
    auto* grid = new TCalcora(&form);
    grid->setGeometry(at);
    return grid;
  }
};

TEST_F(ControlsInContainers, ASplitterKeepsItsTwoPanes) {
  QSplitter splitter;
  splitter.resize(700, 400);
  auto* grid = new TCalcora(&splitter);
  splitter.addWidget(grid);
  splitter.addWidget(new QLabel("Beside"));
  splitter.show();
  const std::vector<QWidget*> controls = MakeControls(*grid);
  QApplication::processEvents();
  EXPECT_EQ(splitter.count(), 2);
  for (QWidget* control : controls) {
    EXPECT_EQ(splitter.indexOf(control), -1);
    EXPECT_TRUE(control->isVisible());
    EXPECT_EQ(control->parentWidget(), grid->viewport());
  }
  // Moving the handle moves the grid: the controls stay over their cells.
  splitter.setSizes({300, 400});
  QApplication::processEvents();
  ExpectOverTheirCells(*grid);
}

TEST_F(ControlsInContainers, ATabPageHidesThemWithTheGridAndShowsThemAgain) {
  QTabWidget tabs;
  tabs.resize(700, 400);
  auto* grid = new TCalcora;
  tabs.addTab(grid, "Sheet");
  tabs.addTab(new QLabel("Other page"), "Other");
  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  const std::vector<QWidget*> controls = MakeControls(*grid);
  QApplication::processEvents();
  for (QWidget* control : controls) ASSERT_TRUE(control->isVisible());

  tabs.setCurrentIndex(1);
  QApplication::processEvents();
  for (QWidget* control : controls) EXPECT_FALSE(control->isVisible()) << "shown over the other page";
  const QImage shown = ShownPixels(tabs);
  EXPECT_TRUE(shown == RepaintedWhole(tabs));

  tabs.setCurrentIndex(0);
  QApplication::processEvents();
  for (QWidget* control : controls) EXPECT_TRUE(control->isVisible());
  ExpectOverTheirCells(*grid);
}

TEST_F(ControlsInContainers, HidingTheGridHidesThemAndAPassKeepsThemMeantToShow) {
  QWidget form;
  TCalcora* grid = GridOn(form, {700, 400}, {10, 10, 600, 360});
  form.show();
  const std::vector<QWidget*> controls = MakeControls(*grid);
  grid->hide();
  grid->SetTopRow(2);  // a pass while hidden
  grid->SetTopRow(1);
  for (QWidget* control : controls) EXPECT_FALSE(control->isVisible());
  grid->show();
  for (QWidget* control : controls) EXPECT_TRUE(control->isVisible());
  ExpectOverTheirCells(*grid);
}

TEST_F(ControlsInContainers, AParentsLayoutDoesNotLayThemOut) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(new QLabel("Above"));
  auto* grid = new TCalcora;
  layout->addWidget(grid);
  form.resize(600, 420);
  form.show();
  MakeControls(*grid);
  form.resize(650, 460);  // the layout runs again
  layout->activate();
  QApplication::processEvents();
  EXPECT_EQ(layout->count(), 2);
  ExpectOverTheirCells(*grid);
}

TEST_F(ControlsInContainers, TheyAreClippedToTheView) {
  QWidget form;
  TCalcora* grid = GridOn(form, {500, 300}, {0, 0, 400, 210});
  grid->SetRowCount(20);
  grid->SetFixedRows(0);  // the partly shown last row shows its control too
  form.show();
  grid->HandleNeeded();
  const Longint partly = grid->TopRow() + grid->VisibleRowCount();
  ASSERT_GT(grid->CellRect(1, partly).Bottom, grid->viewport()->height());
  grid->MakeButton(1, partly, "Cut", "");
  TButton* button = grid->Cell(1, partly)->Button;
  ASSERT_TRUE(button->isVisible());
  const QRect shown = button->visibleRegion().boundingRect().translated(button->pos());
  EXPECT_LT(shown.height(), button->height());
  EXPECT_TRUE(grid->viewport()->rect().contains(shown));
}

TEST_F(ControlsInContainers, NamesStayAmongTheFormsComponents) {
  TNamingForm form;
  form.resize(700, 400);
  auto* first = new TCalcora(&form);
  first->setGeometry(0, 0, 340, 380);
  auto* second = new TCalcora(&form);
  second->setGeometry(350, 0, 340, 380);
  form.show();
  first->HandleNeeded();
  second->HandleNeeded();
  first->MakeButton(1, 1, "Go", "");
  EXPECT_EQ(form.FindComponent("Buttoncol1row1"), first->Cell(1, 1)->Button);
  // Two grids on one form that use default names for the same cell collide.
  EXPECT_THROW(second->MakeButton(1, 1, "Go", ""), EComponentError);
  second->MakeButton(2, 2, "Go", "");
  EXPECT_EQ(form.FindComponent("Buttoncol2row2"), second->Cell(2, 2)->Button);
}

// Inside the grid's view, a control's unused keys pass the grid by on their way up,
// as they did from beside it: no typing into the current cell, no scrolling.
TEST_F(ControlsInContainers, KeysAControlLeavesUnusedAreNotTheGrids) {
  QWidget form;
  TCalcora* grid = GridOn(form, {700, 400}, {10, 10, 600, 360});
  grid->SetRowCount(60);
  grid->SetOptions(grid->Options() | goEditing);
  form.show();
  MakeControls(*grid);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  for (QWidget* control : {static_cast<QWidget*>(grid->Cell(1, 1)->Button),
                           static_cast<QWidget*>(grid->Cell(2, 2)->CheckBox)}) {
    control->setFocus();
    ASSERT_TRUE(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Q);
    QTest::keyClick(control, Qt::Key_PageDown);
    EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    EXPECT_NE(grid->Cells(grid->Col(), grid->Row()), "q");
    EXPECT_EQ(grid->TopRow(), 1);
    EXPECT_TRUE(control->hasFocus());
  }
  // The grid's own keys still work.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_PageDown);
  EXPECT_GT(grid->TopRow(), 1);
}

}  // namespace
}  // namespace calcora::testing
