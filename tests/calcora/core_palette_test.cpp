// The grid's colours from its palette and style sheet, checked on what it paints: a
// palette set on the grid, a dark application palette and a style sheet each colour
// the cells, headers, text, selection and grid lines that use the system colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPalette>
#include <functional>

#include "core_support.h"

namespace calcora {
namespace {

using testing::MakeGrid;
using testing::Snapshot;

// What a way of colouring the grid gives each system colour the grid draws with.
struct Colours {
  QColor base, button, text, highlight, highlightText;
  QColor cellLine;  // the line between scrollable cells
};

struct PaletteCase {
  const char* name;
  std::function<void(TCalcora&)> apply;
  Colours expected;
};

QPalette PaletteOf(const Colours& c) {
  QPalette p = QApplication::palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::Base, c.base);
    p.setColor(g, QPalette::Button, c.button);
    p.setColor(g, QPalette::Text, c.text);
    p.setColor(g, QPalette::Highlight, c.highlight);
    p.setColor(g, QPalette::HighlightedText, c.highlightText);
  }
  return p;
}

const QColor kSilver(0xC0, 0xC0, 0xC0);  // the plain line between scrollable cells
const Colours kYellow{.base = QColor(255, 255, 0), .button = QColor(200, 120, 0),
                      .text = QColor(0, 0, 160), .highlight = QColor(0, 128, 0),
                      .highlightText = QColor(255, 200, 255), .cellLine = kSilver};
const Colours kDark{.base = QColor(30, 30, 34), .button = QColor(60, 62, 70),
                    .text = QColor(230, 230, 220), .highlight = QColor(40, 90, 160),
                    .highlightText = QColor(255, 255, 240), .cellLine = kSilver};
// Qt's style sheet gives background-color to the window, base and button roles alike.
const Colours kStyled{.base = QColor(16, 32, 48), .button = QColor(16, 32, 48),
                      .text = QColor(250, 210, 90), .highlight = QColor(150, 20, 60),
                      .highlightText = QColor(20, 250, 200), .cellLine = QColor(90, 200, 90)};

const PaletteCase kCases[] = {
    {.name = "PaletteSetOnTheGrid",
     .apply = [](TCalcora& g) { g.setPalette(PaletteOf(kYellow)); },
     .expected = kYellow},
    {.name = "DarkApplicationPalette",
     .apply =
         [](TCalcora&) {
           QApplication::setPalette(PaletteOf(kDark));
           QApplication::processEvents();  // Qt hands the change to the widgets by events
         },
     .expected = kDark},
    {.name = "StyleSheetOnTheGrid",
     .apply =
         [](TCalcora& g) {
           g.setStyleSheet(QStringLiteral(
               "calcora--TCalcora { background-color: rgb(16, 32, 48); color: rgb(250, 210, 90);"
               " gridline-color: rgb(90, 200, 90); selection-background-color: rgb(150, 20, 60);"
               " selection-color: rgb(20, 250, 200); }"));
         },
     .expected = kStyled},
};

class GridColours : public ::testing::TestWithParam<PaletteCase> {
 protected:
  void SetUp() override { saved = QApplication::palette(); }
  void TearDown() override {
    grid.reset();
    QApplication::setPalette(saved);
    QApplication::processEvents();
  }

  // The cell as it should look: `brush` over it and its text, left-aligned, in `ink`.
  QImage Expected(Longint c, Longint r, const QColor& brush, const QColor& ink) {
    const TRect rect = grid->CellRect(c, r);
    QImage image(rect.Width(), rect.Height(), QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas;
    canvas.Brush.Color = FromQColor(brush);
    canvas.Font = grid->Cell(c, r)->Font;
    canvas.Font.SetColor(FromQColor(ink));
    canvas.Begin(&painter);
    const TRect local{0, 0, rect.Width(), rect.Height()};
    canvas.FillRect(local);
    const std::string& text = grid->Cells(c, r);
    canvas.TextRect(local, 1, local.Bottom - 1 - canvas.TextHeight(text), text);
    canvas.End();
    painter.end();
    return image;
  }

  QImage Shown(const QImage& view, Longint c, Longint r) {
    const TRect rect = grid->CellRect(c, r);
    return view.copy(rect.Left, rect.Top, rect.Width(), rect.Height());
  }

  QPalette saved;
  std::unique_ptr<TCalcora> grid;
};

// Cells, headers, text, the selection and the grid lines all take the colours of the
// grid's palette (today a yellow palette on the grid still painted white cells).
TEST_P(GridColours, CellsHeadersTextSelectionAndLinesTakeTheGridsColours) {
  const PaletteCase& pc = GetParam();
  grid = MakeGrid(8, 8);
  for (Longint c : {2, 3, 4}) {
    grid->SetCells(c, 3, "Wg8");
    grid->SetCellAlignment(c, 3, taLeftJustify);
  }
  grid->SetCells(3, 0, "C");
  grid->SetCellAlignment(3, 0, taLeftJustify);
  pc.apply(*grid);
  grid->SetSelection({.Left = 2, .Top = 3, .Right = 3, .Bottom = 3});  // (2, 3) current
  const Colours& want = pc.expected;

  const QImage view = Snapshot(*grid);
  EXPECT_EQ(Shown(view, 4, 3), Expected(4, 3, want.base, want.text)) << "a plain cell";
  EXPECT_EQ(Shown(view, 3, 3), Expected(3, 3, want.highlight, want.highlightText))
      << "a selected cell";
  EXPECT_EQ(Shown(view, 3, 0), Expected(3, 0, want.button, want.text)) << "a header cell";
  const TRect plain = grid->CellRect(4, 3);
  EXPECT_EQ(view.pixelColor(plain.Right, plain.Top + 3), want.cellLine);
  EXPECT_EQ(grid->property("FixedColor").value<QColor>(), want.button);
}

INSTANTIATE_TEST_SUITE_P(Palettes, GridColours, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A brush or font colour of the cell's own stays as it is under every palette, and a
// selected cell on such a brush keeps it under the tint of the palette's highlight.
TEST(GridColoursOwnLook, ExplicitColoursIgnoreThePalette) {
  auto grid = MakeGrid(8, 8);
  grid->Cell(3, 3)->Brush.Color = clRed;
  grid->Cell(4, 3)->Brush.Color = clLime;
  grid->setPalette(PaletteOf(kYellow));
  grid->SetSelection({.Left = 2, .Top = 3, .Right = 3, .Bottom = 3});
  const QImage view = Snapshot(*grid);
  auto middle = [&](Longint c, Longint r) {
    const TRect rc = grid->CellRect(c, r);
    return view.pixelColor((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
  };
  EXPECT_EQ(middle(4, 3), QColor(Qt::green));
  QImage tinted(1, 1, QImage::Format_RGB32);
  tinted.fill(Qt::red);
  QPainter painter(&tinted);
  QColor highlight = kYellow.highlight;
  highlight.setAlpha(96);
  painter.fillRect(0, 0, 1, 1, highlight);
  painter.end();
  EXPECT_EQ(middle(3, 3), tinted.pixelColor(0, 0));
}

}  // namespace
}  // namespace calcora
