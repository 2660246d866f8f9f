// Cell drawing, checked on what the grid really paints: text positions by alignment
// and outline width, the brush fill, outlines, and bitmaps drawn plain and stretched.
#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>
#include <algorithm>

#include "core_support.h"

namespace calcora {
namespace {

using testing::MakeGrid;
using testing::Snapshot;

constexpr Longint kCol = 2, kRow = 2;  // the cell under test; the current cell is (1, 1)

class CellDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeGrid(6, 6);
    grid->SetColWidths(kCol, 120);
    grid->SetRowHeights(kRow, 30);
    cell = grid->Cell(kCol, kRow);
    cell->Brush.Color = clWhite;
    cell->Brush.Style = bsSolid;
    cell->Font.SetHeight(-14);
    cell->Font.SetColor(clBlack);
    rect = grid->CellRect(kCol, kRow);
    ASSERT_FALSE(rect.IsEmpty());
  }

  QImage CellImage() { return Snapshot(*grid).copy(rect.Left, rect.Top, rect.Width(), rect.Height()); }
  QColor PixelAt(const QImage& image, int x, int y) { return image.pixelColor(x - rect.Left, y - rect.Top); }

  // The cell as it should look: its brush over the whole rectangle and `text` with
  // its top-left corner at (x, y) in grid coordinates, clipped to the cell.
  QImage Expected(const std::string& text, int x, int y) {
    QImage image(rect.Width(), rect.Height(), QImage::Format_RGB32);
    QPainter painter(&image);
    TCanvas canvas;
    canvas.Brush = cell->Brush;
    canvas.Font = cell->Font;
    canvas.Begin(&painter);
    const TRect local{0, 0, rect.Width(), rect.Height()};
    canvas.FillRect(local);
    canvas.TextRect(local, x - rect.Left, y - rect.Top, text);
    canvas.End();
    painter.end();
    return image;
  }

  int TextWidth(const std::string& text) {
    TCanvas measure;
    measure.Font = cell->Font;
    return measure.TextWidth(text);
  }
  int TextHeight(const std::string& text) {
    TCanvas measure;
    measure.Font = cell->Font;
    return measure.TextHeight(text);
  }

  std::unique_ptr<TCalcora> grid;
  TCell* cell = nullptr;
  TRect rect;
};

TEST_F(CellDrawing, TextStandsOnTheBottomEdgeAtItsAlignedPosition) {
  const std::string text = "Wg8";
  grid->SetCells(kCol, kRow, text);
  const int tw = TextWidth(text);
  const int top = rect.Bottom - 1 - TextHeight(text);
  struct Case {
    TAlignment alignment;
    std::int16_t borderWidth;
    int left;  // where the text's box starts
  };
  const int L = rect.Left, R = rect.Right, W = rect.Width();
  for (const Case& c : {
           Case{.alignment = taLeftJustify, .borderWidth = 0, .left = L + 1},
           Case{.alignment = taRightJustify, .borderWidth = 0, .left = R - tw},
           Case{.alignment = taCenter, .borderWidth = 0, .left = W / 2 + L - tw / 2 + 1},
           Case{.alignment = taLeftJustify, .borderWidth = 5, .left = L + 6},
           Case{.alignment = taRightJustify, .borderWidth = 5, .left = R - tw - 5},
           Case{.alignment = taCenter, .borderWidth = 5, .left = (W - 5) / 2 + L - tw / 2 + 1},
       }) {
    SCOPED_TRACE(::testing::Message() << "alignment " << int{c.alignment} << ", border "
                                      << c.borderWidth);
    cell->Alignment = c.alignment;
    cell->BorderWidth = c.borderWidth;  // indents the text even without an outline
    EXPECT_EQ(CellImage(), Expected(text, c.left, top));
  }
  // The comparison sees a one-pixel shift either way.
  EXPECT_NE(Expected(text, L + 1, top), Expected(text, L + 2, top));
  EXPECT_NE(Expected(text, L + 1, top), Expected(text, L + 1, top - 1));
}

TEST_F(CellDrawing, TheBrushFillsTheWholeCellHeaderCellsIncluded) {
  cell->Brush.Color = clRed;
  grid->SetCellBrush(0, 3, cell->Brush);  // a header cell drawn from its own record
  const QImage image = CellImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::red)) << x << "," << y;
  const TRect header = grid->CellRect(0, 3);
  EXPECT_EQ(Snapshot(*grid).pixelColor((header.Left + header.Right) / 2, header.Top + 2),
            QColor(Qt::red));
  const TRect plainHeader = grid->CellRect(0, 4);
  EXPECT_EQ(Snapshot(*grid).pixelColor((plainHeader.Left + plainHeader.Right) / 2, plainHeader.Top + 2),
            ToQColor(grid->FixedColor()));
}

TEST_F(CellDrawing, NoOutlineByDefault) {
  const QImage image = CellImage();
  EXPECT_EQ(image, Expected("", rect.Left, rect.Top));
}

// bdAll of width 5: four 2-pixel lines, the left and top ones shifted inward.
TEST_F(CellDrawing, AllSidesOutlineOfWidthFive) {
  cell->BorderSides = {bdAll};
  cell->BorderWidth = 5;
  cell->BorderStyle = psSolid;
  cell->BorderColor = clBlue;
  const QImage image = CellImage();
  const QColor blue(Qt::blue), white(Qt::white);
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  const int midX = (L + R) / 2, midY = (T + B) / 2;
  struct Probe {
    const char* side;
    int x, y;
    bool outline;
  };
  for (const Probe& p : {
           Probe{.side = "left", .x = L, .y = midY, .outline = true},
           Probe{.side = "left", .x = L + 1, .y = midY, .outline = true},
           Probe{.side = "left", .x = L + 2, .y = midY, .outline = false},
           Probe{.side = "right", .x = R - 1, .y = midY, .outline = true},
           Probe{.side = "right", .x = R - 2, .y = midY, .outline = true},
           Probe{.side = "right", .x = R - 3, .y = midY, .outline = false},
           Probe{.side = "top", .x = midX, .y = T, .outline = true},
           Probe{.side = "top", .x = midX, .y = T + 1, .outline = true},
           Probe{.side = "top", .x = midX, .y = T + 2, .outline = false},
           Probe{.side = "bottom", .x = midX, .y = B - 1, .outline = true},
           Probe{.side = "bottom", .x = midX, .y = B - 2, .outline = true},
           Probe{.side = "bottom", .x = midX, .y = B - 3, .outline = false},
           Probe{.side = "inside", .x = midX, .y = midY, .outline = false},
       }) {
    SCOPED_TRACE(::testing::Message() << p.side << " at " << p.x << "," << p.y);
    EXPECT_EQ(PixelAt(image, p.x, p.y), p.outline ? blue : white);
  }
}

TEST_F(CellDrawing, SingleSidesAndThinPens) {
  struct Case {
    TBorderSide side;
    std::int16_t width;
    int x, y;            // a pixel the line covers
    int clearX, clearY;  // its neighbour inside the cell, which it leaves alone
    int otherX, otherY;  // a pixel of the opposite side, not drawn
  };
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  const int midX = (L + R) / 2, midY = (T + B) / 2;
  for (const Case& c : {
           Case{.side = bdLeft, .width = 0, .x = L, .y = midY, .clearX = L + 1, .clearY = midY,
                .otherX = R - 1, .otherY = midY},
           Case{.side = bdTop, .width = 1, .x = midX, .y = T, .clearX = midX, .clearY = T + 1,
                .otherX = midX, .otherY = B - 1},
           Case{.side = bdRight, .width = 1, .x = R - 1, .y = midY, .clearX = R - 2,
                .clearY = midY, .otherX = L, .otherY = midY},
           Case{.side = bdBottom, .width = -3, .x = midX, .y = B - 1, .clearX = midX,
                .clearY = B - 2, .otherX = midX, .otherY = T},
       }) {
    SCOPED_TRACE(::testing::Message() << "side " << int{c.side} << ", width " << c.width);
    cell->BorderSides = {c.side};
    cell->BorderWidth = c.width;  // 0 and below draw with a 1-pixel pen
    cell->BorderStyle = psSolid;
    cell->BorderColor = clBlue;
    const QImage image = CellImage();
    EXPECT_EQ(PixelAt(image, c.x, c.y), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(image, c.clearX, c.clearY), QColor(Qt::white));
    EXPECT_EQ(PixelAt(image, c.otherX, c.otherY), QColor(Qt::white));
  }
  cell->BorderSides = {bdNone};
  cell->BorderWidth = 0;
  EXPECT_EQ(CellImage(), Expected("", rect.Left, rect.Top));
}

// Whether `pixel` is a blend of `under` and `over`: neither of them, and each channel
// between theirs.
bool BlendOf(const QColor& pixel, const QColor& under, const QColor& over) {
  auto between = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
  return pixel != under && pixel != over && between(pixel.red(), under.red(), over.red()) &&
         between(pixel.green(), under.green(), over.green()) &&
         between(pixel.blue(), under.blue(), over.blue());
}

// A range selected from the current cell (1, 1) to (3, 3): the cells other than the
// current one show the highlight over their own brush, the current one keeps its
// brush and the focus frame, and what an OnDrawCell handler draws stays on top.
TEST_F(CellDrawing, SelectedCellsShowTheHighlightOverTheirOwnBrush) {
  for (Longint c = 1; c <= 4; ++c) grid->Cell(c, kRow)->Brush = cell->Brush;  // white
  grid->Cell(3, kRow)->Brush.Color = clRed;
  grid->Cell(1, 1)->Brush = cell->Brush;
  grid->SetSelection({.Left = 1, .Top = 1, .Right = 3, .Bottom = 3});
  ASSERT_EQ(grid->Col(), 1);
  ASSERT_EQ(grid->Row(), 1);
  grid->OnDrawCell = [this](Longint c, Longint r, const TRect& at, TGridDrawState) {
    if (r == kRow && (c == kCol || c == 4))
      grid->Canvas().Painter()->fillRect(at.Left, at.Top, 4, 4, Qt::green);
  };

  const QImage image = Snapshot(*grid);
  auto middle = [&](Longint c, Longint r) {
    const TRect rc = grid->CellRect(c, r);
    return image.pixelColor((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
  };
  const QColor white(Qt::white), red(Qt::red), highlight = ToQColor(clHighlight);
  EXPECT_TRUE(BlendOf(middle(kCol, kRow), white, highlight)) << middle(kCol, kRow).name().toStdString();
  EXPECT_TRUE(BlendOf(middle(3, kRow), red, highlight)) << middle(3, kRow).name().toStdString();
  EXPECT_EQ(middle(4, kRow), white);  // outside the range
  EXPECT_EQ(middle(1, 1), white);     // the current cell is not tinted...
  const TRect current = grid->CellRect(1, 1);
  bool framed = false;  // ...and keeps its focus frame
  for (int x = current.Left; x < current.Right; ++x)
    framed = framed || image.pixelColor(x, current.Top) != white;
  EXPECT_TRUE(framed);
  for (Longint c : {kCol, Longint{4}}) {
    const TRect rc = grid->CellRect(c, kRow);
    EXPECT_EQ(image.pixelColor(rc.Left + 1, rc.Top + 1), QColor(Qt::green)) << "column " << c;
  }
}

class CellBitmap : public CellDrawing {
 protected:
  void PutGreenBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    cell->Bitmap = std::make_unique<TBitmap>();
    cell->Bitmap->SetImage(image);
  }
};

TEST_F(CellBitmap, DrawnAtItsOwnSizeAtTheTopLeftCorner) {
  grid->SetCells(kCol, kRow, "under");
  cell->Brush.Color = clRed;  // a bitmap cell gets no fill of its own
  PutGreenBitmap(10, 8);
  const QImage image = CellImage();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::green)) << x << "," << y;
  EXPECT_NE(image.pixelColor(10, 3), QColor(Qt::green));
  EXPECT_NE(image.pixelColor(3, 8), QColor(Qt::green));
  // Beyond the bitmap the base step's drawing stays: its window-coloured fill.
  EXPECT_EQ(image.pixelColor(rect.Width() - 3, rect.Height() - 2), ToQColor(clWindow));
}

TEST_F(CellBitmap, StretchedToFillTheCell) {
  grid->SetStretchBitmap(true);
  PutGreenBitmap(10, 8);
  const QImage image = CellImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::green)) << x << "," << y;
}

}  // namespace
}  // namespace calcora
