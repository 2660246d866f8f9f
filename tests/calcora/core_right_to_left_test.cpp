// Right to left, the grid is its left-to-right picture mirrored: column 0 on the right,
// the vertical scroll bar on the left, texts and controls at the mirrored places, the
// mouse and the arrows going the way the picture goes; numbers still read left to
// right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "calcora/calcora.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/ui/inplace_edit.h"
#include "qt_test_support.h"

namespace calcora::testing {
namespace {

// The same sheet twice, one left to right and one right to left, each on a window
// of its own (the window's direction is the grid's).
class RightToLeft : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ltr = Make(ltrWindow, Qt::LeftToRight);
    rtl = Make(rtlWindow, Qt::RightToLeft);
  }
  void TearDown() override { ResetSettings(); }

  static TCalcora* Make(QWidget& window, Qt::LayoutDirection direction) {
    window.setLayoutDirection(direction);
    window.resize(450, 280);
    auto* grid = new TCalcora(&window);
    grid->setGeometry(10, 10, 430, 260);
    grid->SetColCount(12);
    grid->SetRowCount(30);
    grid->SetOptions(grid->Options() | goEditing);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    grid->HandleNeeded();
    // Uneven sizes, coloured cells and a range: a picture with no symmetry of its own.
    grid->SetColWidths(1, 97);
    grid->SetColWidths(3, 31);
    grid->SetRowHeights(2, 37);
    for (auto [c, r, color] : {std::tuple{1, 1, clYellow}, {2, 3, clRed}, {4, 2, clBlue}}) {
      TBrush brush;
      brush.Color = color;
      grid->SetCellBrush(c, r, brush);
    }
    grid->MoveCurrent(2, 2);
    grid->SetSelection({2, 2, 3, 4});
    QApplication::processEvents();
    return grid;
  }

  static QImage View(TCalcora& grid) { return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // Each grid's view after `act`, the left-to-right one mirrored.
  template <typename Act>
  void ExpectMirrored(Act act, const char* what, bool step = true) {
    SCOPED_TRACE(what);
    act(*ltr);
    QApplication::processEvents();
    PaintWatch watch(rtl->viewport());
    act(*rtl);
    QApplication::processEvents();
    // A step moves what is drawn and paints what comes into view.
    if (step) {
      EXPECT_LT(watch.Area, ViewArea(*rtl) / 2);
    }
    EXPECT_TRUE(View(*rtl) == View(*ltr).mirrored(true, false));
    // What the window shows after the step is what a whole repaint draws.
    const QImage shown = ShownPixels(rtlWindow);
    EXPECT_TRUE(shown == RepaintedWhole(rtlWindow));
  }

  QWidget ltrWindow, rtlWindow;
  TCalcora* ltr = nullptr;  // owned by its window
  TCalcora* rtl = nullptr;
};

TEST_F(RightToLeft, TheViewIsTheLeftToRightOneMirroredAfterEachStep) {
  ASSERT_LT(rtl->verticalScrollBar()->geometry().right(), rtl->viewport()->geometry().left())
      << "the scroll bar is on the left";
  const TRect first = rtl->CellRect(0, 0);
  EXPECT_EQ(first.Right, rtl->viewport()->width()) << "column 0 on the right";
  ExpectMirrored([](TCalcora&) {}, "as shown", false);
  ExpectMirrored([](TCalcora& g) { g.SetLeftCol(2); }, "a column step");
  ExpectMirrored([](TCalcora& g) { g.SetTopRow(3); }, "a row step");
  ExpectMirrored([](TCalcora& g) { g.SetLeftCol(3); g.SetTopRow(2); }, "both at once");
  ExpectMirrored([](TCalcora& g) { g.SetColWidths(4, 70); }, "a column widened", false);
}

// Where in a cell its text leaves ink on the background, and the ink itself.
struct Ink {
  int from, to;  // columns of the cell's image holding ink: [from, to)
  QImage image;
};

Ink InkOf(TCalcora& grid, Longint c, Longint r) {
  const TRect cell = grid.CellRect(c, r);
  const QImage view = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage box = view.copy(cell.Left, cell.Top, cell.Width(), cell.Height());
  const QRgb background = box.pixel(box.width() / 2, 1);
  int from = box.width(), to = 0;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x)
      if (box.pixel(x, y) != background) {
        from = std::min(from, x);
        to = std::max(to, x + 1);
      }
  return {from, to, from < to ? box.copy(from, 0, to - from, box.height()) : QImage()};
}

TEST_F(RightToLeft, NumbersAndErrorsReadLeftToRightFromTheMirroredEdge) {
  struct Case {
    const char* text;
    TAlignment alignment;
  };
  for (const Case& c : {Case{"-2000.00", taLeftJustify}, Case{"#ERR", taLeftJustify},
                        Case{"(1,234.50)", taRightJustify}, Case{"12:30 PM", taCenter}}) {
    SCOPED_TRACE(c.text);
    for (TCalcora* g : {ltr, rtl}) {
      g->SetCells(1, 3, c.text);
      g->SetCellAlignment(1, 3, c.alignment);
    }
    QApplication::processEvents();
    const Ink left = InkOf(*ltr, 1, 3), right = InkOf(*rtl, 1, 3);
    ASSERT_LT(left.from, left.to);
    EXPECT_TRUE(right.image == left.image) << "the same glyphs in the same order";
    // The text's box is mirrored in the cell; its ink, not mirrored, keeps the glyphs'
    // own side bearings, which differ by a pixel or two.
    const int width = rtl->CellRect(1, 3).Width();
    EXPECT_NEAR(width - right.to, left.from, 2) << "the mirrored place in the cell";
  }
}

TEST_F(RightToLeft, TheMouseTheArrowsTheEditorAndTheControlsFollowTheMirror) {
  const TRect cell = rtl->CellRect(3, 4);
  EXPECT_EQ(cell.Width(), 31);
  Longint c = 0, r = 0;
  ASSERT_TRUE(rtl->MouseToCell(cell.Left + 2, cell.Top + 2, c, r));
  EXPECT_EQ(c, 3);
  QTest::mouseClick(rtl->viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 5, cell.Top + 5));
  EXPECT_EQ(rtl->Col(), 3);
  EXPECT_EQ(rtl->Row(), 4);
  PressKey(rtl, Qt::Key_Left);
  EXPECT_EQ(rtl->Col(), 4) << "Left goes towards the higher columns";
  PressKey(rtl, Qt::Key_Right);
  EXPECT_EQ(rtl->Col(), 3);
  // Column 3's border is its left edge: dragging it 20 pixels further left widens it.
  rtl->SetOptions(rtl->Options() | goColSizing);
  const TRect header = rtl->CellRect(3, 0);
  DragOn(rtl->viewport(), {header.Left - 1, 5}, {header.Left - 21, 5});
  EXPECT_EQ(rtl->ColWidths(3), 51);
  rtl->SetColWidths(3, 31);

  // The editor opens over the cell; a number in it reads left to right, at the
  // mirrored place.
  for (TCalcora* g : {ltr, rtl}) {
    g->SetCells(3, 4, "-2000.00");
    g->MoveCurrent(3, 4);
    g->SetEditorMode(true);
    ASSERT_TRUE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
    g->InplaceEditor()->resize(90, g->InplaceEditor()->height());  // room for the text
  }
  EXPECT_EQ(rtl->InplaceEditor()->geometry().topLeft(), QPoint(cell.Left, cell.Top));
  auto ink = [](QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    line->deselect();
    line->setReadOnly(true);  // no caret in the picture
    QImage image = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    line->setReadOnly(false);
    const QRgb background = image.pixel(image.width() / 2, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
    return std::pair{box, image.copy(box)};
  };
  const auto [leftBox, leftInk] = ink(ltr->InplaceEditor());
  const auto [rightBox, rightInk] = ink(rtl->InplaceEditor());
  EXPECT_TRUE(rightInk == leftInk) << "the same glyphs in the same order";
  EXPECT_GT(rightBox.left(), 90 - rightBox.right()) << "at the cell's right edge";
  for (TCalcora* g : {ltr, rtl}) g->SetEditorMode(false);

  // A button hangs from the leading (right) top corner, a spin edit stands on the
  // bottom edge from it: each the mirror of its left-to-right place.
  for (TCalcora* g : {ltr, rtl}) {
    g->MakeButton(4, 2, "Go", "");
    g->MakeSpinEdit(1, 4, 3, "");
  }
  const int width = rtl->viewport()->width();
  auto expectMirrored = [&](Longint col, Longint row, auto field) {
    const QWidget* l = ltr->Cell(col, row)->*field;
    const QWidget* m = rtl->Cell(col, row)->*field;
    ASSERT_TRUE(m->isVisible());
    EXPECT_EQ(m->geometry(), QRect(width - l->x() - l->width(), l->y(), l->width(), l->height()));
  };
  expectMirrored(4, 2, &TCell::Button);
  expectMirrored(1, 4, &TCell::SpinEdit);
  // A scroll step with a control in view moves its pixels the mirrored way too.
  QApplication::processEvents();
  ltr->SetLeftCol(2);
  PaintWatch watch(rtl->viewport());
  rtl->SetLeftCol(2);
  QApplication::processEvents();
  EXPECT_LT(watch.Area, ViewArea(*rtl) / 2);
  const QImage shown = ShownPixels(rtlWindow);
  EXPECT_TRUE(shown == RepaintedWhole(rtlWindow));
  expectMirrored(4, 2, &TCell::Button);
}

}  // namespace
}  // namespace calcora::testing
