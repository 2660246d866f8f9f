// A scroll step with cell controls in view moves the drawn cells and the controls on
// them together and paints only what comes into view; what the window shows after it
// must be exactly what a repaint of the whole form draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <functional>
#include <string>

#include "controls_fixture.h"
#include "qt_test_support.h"

namespace calcora::testing {
namespace {


class ControlsScrollPixels : public ControlsForm {
 protected:
  void SetUp() override {
    ControlsForm::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (Longint r = 0; r < grid->RowCount(); ++r)
      for (Longint c = 0; c < grid->ColCount(); ++c) grid->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    // Every kind in the first screen: in the first scrollable row and column (they
    // leave the view on a step), in the middle, and in the last rows shown.
    grid->MakeCheckBox(1, 1, "Tick", true, "");
    grid->MakeButton(2, 1, "Go", "");
    grid->MakeComboBox(3, 4, csDropDownList, "");
    grid->AddComboItem(3, 4, "One");
    grid->MakeSpinEdit(4, 6, 7, "");
    grid->MakeButton(1, 8, "Low", "");
    grid->MakeCheckBox(5, grid->TopRow() + grid->VisibleRowCount() - 1, "Edge", false, "");
    grid->MakeSpinEdit(6, 20, 3, "");  // below the view: comes into it
    Settle();
  }

  static void Settle() { QApplication::processEvents(); }
  long long ViewArea() const {
    return static_cast<long long>(grid->viewport()->width()) * grid->viewport()->height();
  }
};

struct Step {
  const char* Name;
  std::function<void(TCalcora&)> Act;
};

TEST_F(ControlsScrollPixels, AStepWithControlsInViewShowsWhatAWholeRepaintDraws) {
  const Step steps[] = {
      {.Name = "one row down", .Act = [](TCalcora& g) { g.SetTopRow(g.TopRow() + 1); }},
      {.Name = "three rows down then one up",
       .Act =
           [](TCalcora& g) {
             g.SetTopRow(g.TopRow() + 3);
             QApplication::processEvents();
             g.SetTopRow(g.TopRow() - 1);
           }},
      {.Name = "one column right", .Act = [](TCalcora& g) { g.SetLeftCol(g.LeftCol() + 1); }},
      {.Name = "a row and a column at once",
       .Act =
           [](TCalcora& g) {
             g.SetTopRow(g.TopRow() + 1);
             g.SetLeftCol(g.LeftCol() + 1);
           }},
      {.Name = "a changed cell not painted yet",
       .Act =
           [](TCalcora& g) {
             g.SetCells(7, 3, "changed before the step");
             g.SetTopRow(g.TopRow() + 1);
           }},
      {.Name = "a control changed and not painted yet",
       .Act =
           [](TCalcora& g) {
             g.Cell(2, 1)->Button->SetCaption("Again");
             g.SetTopRow(g.TopRow() + 1);
           }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    grid->SetTopRow(1);
    grid->SetLeftCol(1);
    Settle();
    PaintWatch watch(grid->viewport());
    step.Act(*grid);
    Settle();
    const QImage scrolled = ShownPixels(form);
    // The step paints the strip that came into view, not the view.
    EXPECT_LT(watch.Area, ViewArea() * 3 / 4);
    EXPECT_TRUE(scrolled == RepaintedWhole(form));
  }
}

TEST_F(ControlsScrollPixels, AnotherWidgetOverTheCellsStaysInPlace) {
  // A label of the program's own over the cells, beside the grid or inside its view,
  // must not move with them.
  for (QWidget* parent : {static_cast<QWidget*>(&form), grid->viewport()}) {
    SCOPED_TRACE(parent == &form ? "on the form" : "in the view");
    grid->SetTopRow(1);
    QLabel label("Note", parent);
    label.setGeometry(300, 200, 80, 30);
    label.setAutoFillBackground(true);
    label.show();
    Settle();
    grid->SetTopRow(2);
    Settle();
    const QImage scrolled = ShownPixels(form);
    EXPECT_TRUE(scrolled == RepaintedWhole(form));
  }
}

TEST(ControlsScrollPixelsOnAPanel, AStepShowsWhatAWholeRepaintDraws) {
  // The grid and its controls on a panel inside the window, not on the window itself.
  QWidget window;
  window.resize(520, 420);
  auto* panel = new QWidget(&window);
  panel->setGeometry(15, 25, 480, 360);
  panel->setAutoFillBackground(true);
  auto* grid = new TCalcora(panel);
  grid->setGeometry(5, 5, 450, 330);
  grid->SetColCount(8);
  grid->SetRowCount(30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  grid->HandleNeeded();
  for (Longint r = 0; r < 30; ++r)
    for (Longint c = 0; c < 8; ++c) grid->SetCells(c, r, std::to_string(r * 8 + c));
  grid->MakeButton(1, 1, "Top", "");
  grid->MakeComboBox(2, 3, csDropDown, "");
  grid->MakeCheckBox(3, 5, "Mid", true, "");
  QApplication::processEvents();
  PaintWatch watch(grid->viewport());
  grid->SetTopRow(2);
  QApplication::processEvents();
  const QImage scrolled = ShownPixels(window);
  EXPECT_LT(watch.Area, static_cast<long long>(grid->viewport()->width()) * grid->viewport()->height() / 2);
  EXPECT_TRUE(scrolled == RepaintedWhole(window));
}

}  // namespace
}  // namespace calcora::testing
