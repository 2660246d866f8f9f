// The main form with cell controls made by code: a button, a check box, a combo box
// and a spin edit drawn over their cells in a screenshot of the form.
#include <QImage>
#include <QPixmap>
#include <vector>

#include "demo_fixture.h"

namespace calcora::testing {
namespace {

using DemoControlsTest = DemoForm;

TEST_F(DemoControlsTest, ControlsMadeByCodeAreDrawnOverTheirCells) {
  TCalcora& g = Grid();
  g.MakeButton(2, 2, "Go", "");
  g.MakeCheckBox(3, 3, "Tick", true, "");
  g.MakeComboBox(2, 5, csDropDownList, "");
  for (const char* item : {"One", "Two", "Three"}) g.AddComboItem(2, 5, item);
  g.Cell(2, 5)->ComboBox->SetItemIndex(1);
  g.MakeSpinEdit(3, 7, 5, "");
  QApplication::processEvents();
  const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (const QByteArray path = qgetenv("CALCORA_SCREENSHOT"); !path.isEmpty()) shot.save(QString::fromUtf8(path));

  // The form as it looks without them: the grid's own drawing.
  const std::vector<QWidget*> controls = {g.Cell(2, 2)->Button, g.Cell(3, 3)->CheckBox,
                                          g.Cell(2, 5)->ComboBox, g.Cell(3, 7)->SpinEdit};
  for (QWidget* w : controls) w->hide();
  const QImage bare = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (QWidget* w : controls) w->show();

  const TCell& button = *g.Cell(2, 2);
  const TCell& check = *g.Cell(3, 3);
  const TCell& combo = *g.Cell(2, 5);
  const TCell& spin = *g.Cell(3, 7);
  struct Case {
    QWidget* control;
    Longint col, row;
  };
  for (const Case& c : {Case{.control = button.Button, .col = 2, .row = 2},
                        Case{.control = check.CheckBox, .col = 3, .row = 3},
                        Case{.control = combo.ComboBox, .col = 2, .row = 5},
                        Case{.control = spin.SpinEdit, .col = 3, .row = 7}}) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    ASSERT_TRUE(c.control->isVisible());
    const TRect cell = g.CellRect(c.col, c.row);
    const QRect cellInForm(g.viewport()->mapTo(form.get(), QPoint(cell.Left, cell.Top)),
                           QSize(cell.Width(), cell.Height()));
    const QRect placed(c.control->mapTo(form.get(), QPoint(0, 0)), c.control->size());
    // Over the cell: inside it but for the pixel a filled control hangs past it.
    EXPECT_TRUE(cellInForm.adjusted(0, 0, 2, 2).contains(placed))
        << "cell " << cellInForm.x() << "," << cellInForm.y() << " " << cellInForm.width() << "x"
        << cellInForm.height() << ", control " << placed.x() << "," << placed.y() << " "
        << placed.width() << "x" << placed.height();
    // What the form shows there is the control drawn over the grid's drawing.
    QImage expected = bare.copy(placed);
    c.control->render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NE(expected, bare.copy(placed)) << "the control draws something";
    EXPECT_EQ(shot.copy(placed), expected);
  }
}

}  // namespace
}  // namespace calcora::testing
