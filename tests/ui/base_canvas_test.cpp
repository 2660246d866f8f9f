// Canvas drawing, checked pixel by pixel on an image.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <optional>
#include <string>
#include <vector>

#include "calcora/ui/graphics.h"

namespace calcora {
namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// A white image with a canvas bound to a painter on it.
class CanvasOnImage : public ::testing::Test {
 protected:
  CanvasOnImage() : image_(60, 40, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    painter_.emplace(&image_);
    canvas_.Begin(&*painter_);
  }

  // Ends the paint so the pixels can be read.
  const QImage& Image() {
    if (painter_) {
      canvas_.End();
      painter_.reset();
    }
    return image_;
  }

  // The bounding box of the pixels that are not white (empty rectangle if none).
  TRect Ink(const TRect& area = {0, 0, 60, 40}) {
    const QImage& image = Image();
    TRect box{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        if (image.pixel(x, y) != kWhite) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box.IsEmpty() ? TRect{} : box;
  }

  QImage image_;
  std::optional<QPainter> painter_;
  TCanvas canvas_;
};

TEST_F(CanvasOnImage, FillRectFillsWithTheBrushUpToTheExclusiveEdges) {
  canvas_.Brush.Color = clRed;
  canvas_.FillRect({5, 6, 15, 10});
  EXPECT_EQ(Ink(), (TRect{5, 6, 15, 10}));
  EXPECT_EQ(Image().pixel(5, 6), qRgb(255, 0, 0));
}

TEST_F(CanvasOnImage, AClearBrushFillsNothing) {
  canvas_.Brush.Color = clRed;
  canvas_.Brush.Style = bsClear;
  canvas_.FillRect({5, 6, 15, 10});
  EXPECT_TRUE(Ink().IsEmpty());
}

TEST_F(CanvasOnImage, TextRectWritesTheTextFromItsTopLeftCornerInTheFontColour) {
  canvas_.Brush.Color = clWhite;
  canvas_.Font.SetColor(clBlack);
  canvas_.Font.SetHeight(-14);
  const int height = canvas_.TextHeight("Hg");
  const int width = canvas_.TextWidth("Hg");
  canvas_.TextRect({0, 0, 60, 40}, 10, 8, "Hg");
  const TRect ink = Ink();
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Left, 12);
  EXPECT_GE(ink.Top, 8);
  EXPECT_LE(ink.Bottom, 8 + height);
  EXPECT_LE(ink.Right, 10 + width + 1);
  EXPECT_GE(ink.Bottom - ink.Top, height / 2);  // "H" and the tail of "g"
}

TEST_F(CanvasOnImage, TextRectClipsToItsRectangleAndFillsItWithTheBrush) {
  Image();  // each case paints afresh
  struct Case { const char* text; TFontStyles style; int height; bool fitBox; };
  const Case cases[] = {
      {.text = "WWWW", .style = 0, .height = -20, .fitBox = false},  // larger than the clip
      // An italic text whose advance box just fits: its slant must still be clipped.
      {.text = "fff", .style = fsItalic, .height = -24, .fitBox = true},
  };
  for (const Case& c : cases) {
    image_.fill(Qt::white);
    QPainter painter(&image_);
    canvas_.Begin(&painter);
    canvas_.Brush.Color = clYellow;
    canvas_.Font.SetColor(clBlack);
    canvas_.Font.SetHeight(c.height);
    canvas_.Font.SetStyle(c.style);
    TRect clip{10, 10, 22, 18};
    int x = 8, y = 6;
    if (c.fitBox) {
      clip = {10, 5, 10 + canvas_.TextWidth(c.text), 5 + canvas_.TextHeight(c.text)};
      x = clip.Left;
      y = clip.Top;
    }
    canvas_.TextRect(clip, x, y, c.text);
    canvas_.End();
    painter.end();
    int dark = 0;
    for (int py = 0; py < 40; ++py)
      for (int px = 0; px < 60; ++px) {
        const bool inside = px >= clip.Left && px < clip.Right && py >= clip.Top && py < clip.Bottom;
        if (!inside) {
          ASSERT_EQ(image_.pixel(px, py), kWhite) << c.text << ": drawn outside the clip at " << px << "," << py;
        } else if (qRed(image_.pixel(px, py)) < 128) {
          ++dark;
        }
      }
    EXPECT_GT(dark, 0) << c.text;  // the part of the text inside is drawn
    EXPECT_EQ(image_.pixel(clip.Right - 1, clip.Bottom - 1) & 0xFFFFFF, 0xFFFF00u) << c.text;
  }
}

TEST_F(CanvasOnImage, TextOutMovesThePenPastTheText) {
  canvas_.Brush.Style = bsClear;
  canvas_.Font.SetColor(clBlack);
  const int width = canvas_.TextWidth("abc");
  canvas_.TextOut(3, 4, "abc");
  canvas_.Pen.Color = clRed;
  canvas_.LineTo(3 + width, 30);  // from the pen position the text left
  const QImage& image = Image();
  EXPECT_EQ(image.pixel(3 + width, 29), qRgb(255, 0, 0));
}

TEST_F(CanvasOnImage, ATwoPixelLineLeavesOutItsEndPoint) {
  canvas_.Pen.Color = clBlack;
  canvas_.Pen.Width = 2;
  canvas_.MoveTo(5, 10);
  canvas_.LineTo(20, 10);
  EXPECT_EQ(Ink({0, 0, 60, 20}), (TRect{5, 9, 20, 11}));  // rows 9 and 10, columns 5..19
}

TEST_F(CanvasOnImage, LinesInEveryDirectionLeaveOutTheirEndPoints) {
  struct Case { TPoint from, to; int width; TRect ink; };
  const Case cases[] = {
      {.from = {30, 5}, .to = {30, 25}, .width = 1, .ink = {30, 5, 31, 25}},
      {.from = {30, 25}, .to = {30, 5}, .width = 1, .ink = {30, 6, 31, 26}},
      {.from = {40, 8}, .to = {10, 8}, .width = 2, .ink = {11, 7, 41, 9}},
      {.from = {12, 4}, .to = {12, 14}, .width = 2, .ink = {11, 4, 13, 14}},
      {.from = {2, 2}, .to = {12, 12}, .width = 1, .ink = {2, 2, 12, 12}},
  };
  Image();  // ends the fixture's paint: each case paints afresh
  for (const Case& c : cases) {
    image_.fill(Qt::white);
    QPainter painter(&image_);
    canvas_.Begin(&painter);
    canvas_.Pen.Color = clBlack;
    canvas_.Pen.Width = c.width;
    canvas_.MoveTo(c.from.X, c.from.Y);
    canvas_.LineTo(c.to.X, c.to.Y);
    canvas_.End();
    painter.end();
    EXPECT_EQ(Ink(), c.ink) << "line " << c.from.X << "," << c.from.Y << " to " << c.to.X << ","
                            << c.to.Y;
  }
}

TEST_F(CanvasOnImage, AClearPenDrawsNothingButMovesThePen) {
  canvas_.Pen.Style = psClear;
  canvas_.MoveTo(5, 5);
  canvas_.LineTo(40, 5);
  canvas_.Pen.Style = psSolid;
  canvas_.LineTo(40, 20);
  EXPECT_EQ(Ink(), (TRect{40, 5, 41, 20}));
}

TEST_F(CanvasOnImage, DashedPenLeavesGaps) {
  canvas_.Pen.Style = psDot;
  canvas_.MoveTo(0, 3);
  canvas_.LineTo(40, 3);
  const QImage& image = Image();
  int drawn = 0;
  for (int x = 0; x < 40; ++x) drawn += image.pixel(x, 3) != kWhite;
  EXPECT_GT(drawn, 5);
  EXPECT_LT(drawn, 30);
}

TEST_F(CanvasOnImage, BitmapsDrawAtNaturalSizeAndStretched) {
  QImage checker(2, 2, QImage::Format_RGB32);
  checker.setPixel(0, 0, qRgb(255, 0, 0));
  checker.setPixel(1, 0, qRgb(0, 255, 0));
  checker.setPixel(0, 1, qRgb(0, 0, 255));
  checker.setPixel(1, 1, qRgb(0, 0, 0));
  TBitmap bitmap;
  bitmap.SetImage(checker);

  canvas_.Draw(3, 4, bitmap);
  canvas_.StretchDraw({20, 10, 28, 18}, bitmap);
  EXPECT_EQ(Ink({0, 0, 15, 40}), (TRect{3, 4, 5, 6}));
  EXPECT_EQ(Image().pixel(4, 4), qRgb(0, 255, 0));
  EXPECT_EQ(Ink({15, 0, 60, 40}), (TRect{20, 10, 28, 18}));
  // Each source pixel becomes a 4 x 4 block.
  EXPECT_EQ(Image().pixel(20, 10), qRgb(255, 0, 0));
  EXPECT_EQ(Image().pixel(23, 13), qRgb(255, 0, 0));
  EXPECT_EQ(Image().pixel(24, 10), qRgb(0, 255, 0));
  EXPECT_EQ(Image().pixel(20, 17), qRgb(0, 0, 255));
  EXPECT_EQ(Image().pixel(27, 17), qRgb(0, 0, 0));
}

TEST_F(CanvasOnImage, FocusRectIsADottedFrameThatASecondDrawTakesAway) {
  canvas_.FrameFocusRect({10, 10, 30, 20});
  const QImage once = Image().copy();
  EXPECT_EQ(Ink(), (TRect{10, 10, 30, 20}));
  EXPECT_TRUE(Ink({11, 11, 29, 19}).IsEmpty());  // a frame, not a fill
  EXPECT_NE(once.pixel(10, 10), once.pixel(11, 10));  // dotted

  QPainter again(&image_);
  canvas_.Begin(&again);
  canvas_.FrameFocusRect({10, 10, 30, 20});
  canvas_.End();
  again.end();
  EXPECT_TRUE(Ink().IsEmpty());
}

// Found by a random run of scrolls: the frame of a current cell cut off by the view's
// edge had the dots of its left side one pixel off from the same frame drawn whole.
TEST_F(CanvasOnImage, FocusRectDotsStayInPlaceWhereTheDeviceCutsTheFrame) {
  canvas_.FrameFocusRect({10, 10, 30, 20});
  const QImage whole = Image().copy();
  for (const QRect& device : {QRect(0, 0, 40, 15), QRect(0, 0, 22, 40), QRect(0, 0, 40, 40)}) {
    SCOPED_TRACE(device.width() * 100 + device.height());
    QImage cut(device.size(), QImage::Format_RGB32);
    cut.fill(Qt::white);
    QPainter painter(&cut);
    TCanvas canvas;
    canvas.Begin(&painter);
    canvas.FrameFocusRect({10, 10, 30, 20});
    canvas.End();
    painter.end();
    EXPECT_TRUE(cut == whole.copy(device)) << "the dots moved where the frame is cut";
  }
}

TEST(CanvasWithoutPainter, MeasuresTextAndDrawsNothing) {
  TCanvas canvas;
  canvas.Font.SetHeight(-15);
  const QFontMetrics metrics(canvas.Font.ToQFont());
  EXPECT_EQ(canvas.TextWidth("Hello"), metrics.horizontalAdvance("Hello"));
  EXPECT_EQ(canvas.TextHeight("Hello"), metrics.height());
  EXPECT_EQ(canvas.TextHeight(""), metrics.height());
  EXPECT_EQ(canvas.TextWidth(""), 0);
  EXPECT_GT(canvas.TextWidth("WW"), canvas.TextWidth("W"));
  // Drawing calls are harmless without a paint.
  canvas.FillRect({0, 0, 10, 10});
  canvas.TextRect({0, 0, 10, 10}, 0, 0, "x");
  canvas.LineTo(5, 5);
  canvas.Draw(0, 0, TBitmap());
  canvas.FrameFocusRect({0, 0, 5, 5});
}

TEST(CanvasWithoutPainter, SwitchingBetweenFontsMeasuresEachWithItsOwn) {
  TCanvas canvas;
  TFont small, big, bold;
  small.SetHeight(-10);
  big.SetHeight(-30);
  bold.SetHeight(-10);
  bold.SetStyle(fsBold);
  const std::string text = "Measure me";
  std::vector<int> expected;
  for (const TFont* f : {&small, &big, &bold}) expected.push_back(QFontMetrics(f->ToQFont()).horizontalAdvance(QString::fromStdString(text)));
  // More fonts than the cache holds, in a changing order, and colours that differ.
  TFont fonts[6] = {small, big, bold, small, big, bold};
  for (int i = 0; i < 6; ++i) fonts[i].SetColor(static_cast<TColor>(i));
  for (int round = 0; round < 3; ++round)
    for (int i : {0, 1, 2, 4, 3, 5, 2, 0}) {
      canvas.Font = fonts[i];
      EXPECT_EQ(canvas.TextWidth(text), expected[static_cast<std::size_t>(i % 3)]) << "font " << i;
      EXPECT_EQ(canvas.TextWidth("x"), QFontMetrics(fonts[i].ToQFont()).horizontalAdvance("x"));
    }
  EXPECT_GT(expected[1], expected[0]);
}

// Text is measured and drawn as Qt's shaper lays it out, whichever way the canvas
// takes to get there: for each font and text, TextWidth is QFontMetrics' advance and
// TextRect/TextOut leave exactly the pixels of QPainter::drawText at the same baseline.
class CanvasTextAsQt : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 44, kX = 6, kY = 7;

  struct Drawn {
    QImage image;
    bool painterFontSet;  // the canvas gave the painter its font (the shaper's path)
  };

  // The canvas's TextRect over the whole image (white brush), or its TextOut (yellow brush).
  Drawn ByCanvas(const TFont& font, const std::string& text, bool textOut,
                 Qt::LayoutDirection direction = Qt::LayoutDirectionAuto) {
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    const QFont before = painter.font();
    canvas_.Begin(&painter);
    canvas_.Font = font;
    if (textOut) {
      canvas_.Brush.Color = clYellow;
      canvas_.TextOut(kX, kY, text);
    } else {
      canvas_.Brush.Color = clWhite;
      canvas_.TextRect({0, 0, kW, kH}, kX, kY, text);
    }
    const bool fontSet = !(painter.font() == before);
    canvas_.End();
    painter.end();
    return {image, fontSet};
  }

  static QImage ByQt(const TFont& font, const std::string& text, bool textOut,
                     Qt::LayoutDirection direction = Qt::LayoutDirectionAuto) {
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(direction);
    const QFont qfont = font.ToQFont();
    const QFontMetrics metrics(qfont);
    const QString qtext = QString::fromStdString(text);
    if (textOut)
      painter.fillRect(kX, kY, metrics.horizontalAdvance(qtext), metrics.height(), Qt::yellow);
    painter.setFont(qfont);
    painter.setPen(ToQColor(font.Color()));
    painter.drawText(QPointF(kX, kY + metrics.ascent()), qtext);
    return image;
  }

  static std::vector<TFont> Fonts() {
    std::vector<TFont> fonts(5);
    fonts[1].SetHeight(-13);
    fonts[1].SetStyle(fsBold);
    fonts[2].SetHeight(-20);
    fonts[2].SetStyle(fsItalic);  // drawn clipped
    fonts[3].SetName("Liberation Serif");
    fonts[3].SetHeight(-16);
    fonts[4].SetName("DejaVu Sans Mono");
    fonts[4].SetHeight(-12);
    for (TFont& f : fonts) f.SetColor(clBlack);
    return fonts;
  }

  TCanvas canvas_;
};

TEST_F(CanvasTextAsQt, LatinTextIsDrawnFromItsGlyphsWithQtsKerningAndWidth) {
  struct Case { const char* text; const char* why; };
  const Case cases[] = {
      {.text = "r12c34", .why = "a letter makes the digits Latin"},
      {.text = "(1,234.50)", .why = "digits and signs only: Common script"},
      {.text = "7", .why = "a single character"},
      {.text = "AVATAR To. Wo", .why = "kerned pairs"},
      {.text = "Træ Ærø Łódź", .why = "Latin-1 and Latin Extended"},
      {.text = " lead and trail ", .why = "spaces at both ends"},
  };
  for (const TFont& font : Fonts()) {
    canvas_.Font = font;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " (" + c.why + "), font height " + std::to_string(font.Height()));
      EXPECT_EQ(canvas_.TextWidth(c.text),
                QFontMetrics(font.ToQFont()).horizontalAdvance(QString::fromStdString(c.text)));
      for (bool textOut : {false, true}) {
        const Drawn drawn = ByCanvas(font, c.text, textOut);
        EXPECT_TRUE(drawn.image == ByQt(font, c.text, textOut)) << (textOut ? "TextOut" : "TextRect");
        // The glyph path leaves the painter's font alone: that tells the two paths apart.
        EXPECT_FALSE(drawn.painterFontSet) << "went through the shaper";
      }
    }
  }
}

TEST_F(CanvasTextAsQt, OtherTextGoesThroughTheShaper) {
  struct Case { const char* text; Qt::LayoutDirection direction; };
  const Case cases[] = {
      {.text = "Привет", .direction = Qt::LayoutDirectionAuto},           // Cyrillic
      {.text = "שלום 12", .direction = Qt::LayoutDirectionAuto},          // Hebrew, right to left
      {.text = "cafe\u0301", .direction = Qt::LayoutDirectionAuto},       // a combining accent
      {.text = "a\tb", .direction = Qt::LayoutDirectionAuto},             // a control character
      {.text = "日本", .direction = Qt::LayoutDirectionAuto},             // not in a Latin face
  };
  for (const TFont& font : Fonts()) {
    canvas_.Font = font;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + ", font height " + std::to_string(font.Height()));
      EXPECT_EQ(canvas_.TextWidth(c.text),
                QFontMetrics(font.ToQFont()).horizontalAdvance(QString::fromStdString(c.text)));
      const Drawn drawn = ByCanvas(font, c.text, false, c.direction);
      EXPECT_TRUE(drawn.image == ByQt(font, c.text, false, c.direction));
      EXPECT_TRUE(drawn.painterFontSet);
    }
  }
}

// A text runs in its own direction, that of its first letter (left to right without
// one), whatever the painter's: a number or an error mark in a right-to-left view reads
// as it does elsewhere, and Hebrew runs right to left in a left-to-right one.
TEST_F(CanvasTextAsQt, ATextRunsInItsOwnDirectionWhateverThePainters) {
  struct Case {
    const char* text;
    Qt::LayoutDirection painter, own;
  };
  const Case cases[] = {
      {.text = "-2000.00", .painter = Qt::RightToLeft, .own = Qt::LeftToRight},
      {.text = "#ERR", .painter = Qt::RightToLeft, .own = Qt::LeftToRight},
      {.text = "abc.", .painter = Qt::RightToLeft, .own = Qt::LeftToRight},
      {.text = "שלום.", .painter = Qt::LeftToRight, .own = Qt::RightToLeft},
  };
  for (const TFont& font : Fonts()) {
    canvas_.Font = font;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + ", font height " + std::to_string(font.Height()));
      EXPECT_TRUE(ByCanvas(font, c.text, false, c.painter).image == ByQt(font, c.text, false, c.own));
      EXPECT_FALSE(ByCanvas(font, c.text, false, c.painter).image == ByQt(font, c.text, false, c.painter))
          << "the painter's direction would draw it otherwise";
    }
  }
}

TEST_F(CanvasTextAsQt, UnderlinedAndStruckOutTextKeepTheShapersDecoration) {
  for (TFontStyles style : {TFontStyles{fsUnderline}, TFontStyles{fsStrikeOut}}) {
    TFont font;
    font.SetHeight(-15);
    font.SetStyle(style);
    font.SetColor(clBlack);
    const Drawn drawn = ByCanvas(font, "Total 1,234", false);
    EXPECT_TRUE(drawn.image == ByQt(font, "Total 1,234", false)) << "style " << int{style};
    EXPECT_TRUE(drawn.painterFontSet);
  }
}

TEST_F(CanvasTextAsQt, TheLastTextsOfSeveralFontsStayApart) {
  // The width and glyphs kept for one font's last text are never those of another's.
  const std::vector<TFont> fonts = Fonts();
  for (int round = 0; round < 2; ++round)
    for (const TFont& font : fonts)
      for (const char* text : {"Wide WW", "i"}) {
        const Drawn drawn = ByCanvas(font, text, false);
        EXPECT_TRUE(drawn.image == ByQt(font, text, false)) << text << ", height " << font.Height();
      }
}

}  // namespace
}  // namespace calcora
