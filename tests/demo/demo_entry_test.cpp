// Typing into the demo's grid: an entry of another kind changes the cell's type
// through the form's handler; a platform error is shown and the form goes on.
#include "demo_fixture.h"

namespace calcora::testing {
namespace {

using DemoEntryTest = DemoForm;

TEST_F(DemoEntryTest, AWordTypedIntoAFormulaCellMakesItText) {
  ASSERT_EQ(Grid().GetCellType(2, 3), ctformula);
  Enter(2, 3, "hello");
  EXPECT_EQ(Grid().Row(), 4) << "the move was not refused";
  EXPECT_EQ(Grid().GetCellType(2, 3), cttext);
  EXPECT_EQ(Grid().Cells(2, 3), "hello");
  EXPECT_TRUE(ShownErrors().empty());

  ClickCell(2, 3);
  EXPECT_EQ(Status(), "Col = 2 Row = 3 cttext");
  // A number typed into a formula cell keeps its type.
  Enter(2, 5, "12");
  ClickCell(2, 5);
  EXPECT_EQ(Status(), "Col = 2 Row = 5 ctformula");
}

TEST_F(DemoEntryTest, AnOverflowingNumberShowsTheErrorAndTheFormGoesOn) {
  Enter(1, 1, "1e39");
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_EQ(ShownErrors().front(), "Floating point overflow");
  EXPECT_TRUE(form->isVisible());
  // The entry stays in its cell's editor, for the user to put right.
  EXPECT_EQ(Grid().Col(), 1);
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_TRUE(Grid().EditorMode());

  Key(Qt::Key_Escape);
  Type("7");
  Key(Qt::Key_Down);
  EXPECT_EQ(Grid().Cells(1, 1), "7.00");
  EXPECT_EQ(Grid().Row(), 2);
  ClickCell(4, 6);
  EXPECT_EQ(Status(), "Col = 4 Row = 6 ctformula");
  EXPECT_EQ(ShownErrors().size(), 1u) << "no further error";
}

}  // namespace
}  // namespace calcora::testing
