// Colours, fonts and bitmaps.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>

#include "calcora/ui/graphics.h"
#include "calcora/ui/errors.h"

namespace calcora {
namespace {

// A TColor keeps red in its lowest byte and blue in its third, the reverse of the usual web order.
// So 0x00336699 has red 0x99, green 0x66 and blue 0x33, and the colour (0x12, 0x34, 0x56) becomes
// 0x563412.
TEST(Color, RgbValuesConvertBothWays) {
  EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(clBlue), QColor(0, 0, 255));
  EXPECT_EQ(ToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), TColor{0x563412});
  EXPECT_EQ(FromQColor(ToQColor(clTeal)), clTeal);
}

TEST(Color, SystemColoursComeFromTheApplicationPalette) {
  const QPalette palette = QGuiApplication::palette();
  EXPECT_EQ(ToQColor(clBtnFace), palette.color(QPalette::Button));
  // The names do not match one to one: clWindow is the palette's Base, not its Window, and
  // clWindowText is Text, not WindowText.
  EXPECT_EQ(ToQColor(clWindow), palette.color(QPalette::Base));
  EXPECT_EQ(ToQColor(clWindowText), palette.color(QPalette::Text));
  EXPECT_EQ(ToQColor(clHighlight), palette.color(QPalette::Highlight));
  EXPECT_EQ(ToQColor(clHighlightText), palette.color(QPalette::HighlightedText));
}

TEST(Font, DefaultIsTheApplicationFaceAtEightPoints) {
  const TFont font;
  EXPECT_EQ(font.Size(), 8);
  // Heights are negative pixel counts: 8 points at 96 pixels per inch are 8 * 96 / 72 = 10.67,
  // rounded to 11.
  EXPECT_EQ(font.Height(), -11);
  EXPECT_EQ(font.Color(), clWindowText);
  EXPECT_EQ(font.Style(), 0);
  EXPECT_EQ(font.Name(), QGuiApplication::font().family().toStdString());
  // With the common standard libraries a std::string alone is larger than this, so adding one as a
  // member would break the limit.
  EXPECT_LE(sizeof(TFont), 12u);  // one per cell on a big sheet
}

TEST(Font, SizeAndHeightConvertAtNinetySixPixelsPerInch) {
  struct Case { int height; int size; };
  // One pixel is 72 / 96 = 0.75 points, rounded to the nearest: 11 gives 8.25 and so 8, 13 gives
  // 9.75 and so 10.
  for (const Case c : {Case{.height = -11, .size = 8}, Case{.height = -13, .size = 10},
                       Case{.height = -16, .size = 12}, Case{.height = -12, .size = 9},
                       Case{.height = -32, .size = 24}}) {
    TFont font;
    font.SetHeight(c.height);
    EXPECT_EQ(font.Size(), c.size) << "height " << c.height;
  }
  struct SizeCase { int size; int height; };
  // The other way, 10 points are 13.33 pixels and become 13; 9 and 12 points come out even at 12
  // and 16.
  for (const SizeCase c : {SizeCase{.size = 8, .height = -11}, SizeCase{.size = 10, .height = -13},
                           SizeCase{.size = 12, .height = -16}, SizeCase{.size = 9, .height = -12}}) {
    TFont font;
    font.SetSize(c.size);
    EXPECT_EQ(font.Height(), c.height) << "size " << c.size;
  }
}

TEST(Font, CopiesAreIndependent) {
  TFont a;
  a.SetName("Liberation Serif");
  a.SetStyle(fsBold);
  TFont b = a;
  // Each property is changed after the copy, so a value shared between the two would show up in a.
  b.SetName("DejaVu Sans Mono");
  b.SetColor(clRed);
  b.SetStyle(fsItalic | fsUnderline);
  b.SetSize(20);
  EXPECT_EQ(a.Name(), "Liberation Serif");
  EXPECT_EQ(a.Style(), fsBold);
  EXPECT_EQ(a.Color(), clWindowText);
  EXPECT_EQ(a.Size(), 8);
  EXPECT_EQ(b.Name(), "DejaVu Sans Mono");
  EXPECT_NE(a, b);
  TFont c;
  c.Assign(b);
  EXPECT_EQ(c, b);
}

TEST(Font, ConvertsToAndFromQFont) {
  TFont font;
  font.SetName("Liberation Sans");
  font.SetHeight(-14);
  font.SetStyle(fsBold | fsStrikeOut);
  const QFont q = font.ToQFont();
  EXPECT_EQ(q.family(), "Liberation Sans");
  EXPECT_EQ(q.pixelSize(), 14);
  EXPECT_TRUE(q.bold());
  EXPECT_FALSE(q.italic());
  EXPECT_TRUE(q.strikeOut());

  // A QFont carries no colour, so it is passed separately.
  const TFont back = TFont::FromQFont(q, clRed);
  EXPECT_EQ(back.Name(), "Liberation Sans");
  EXPECT_EQ(back.Height(), -14);
  EXPECT_EQ(back.Style(), fsBold | fsStrikeOut);
  EXPECT_EQ(back.Color(), clRed);

  // A QFont set in points has no pixel size of its own (pixelSize() gives -1), so the height must
  // come from the points: 10 * 96 / 72 = 13.33, hence -13.
  QFont points("Liberation Serif");
  points.setPointSize(10);
  EXPECT_EQ(TFont::FromQFont(points).Height(), -13);
  // The default font survives a round trip unchanged.
  EXPECT_EQ(TFont::FromQFont(TFont().ToQFont()), TFont());
}

class BitmapFiles : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test works with a missing
  // directory.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // Builds the name and creates nothing, which lets a test name a file that does not exist.
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  // Writes a white picture with red in the first pixel and blue in the last, so swapped colour
  // channels or a flipped row order would be noticed. The check is an EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  std::string WriteImage(const char* name, const char* format) const {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(2, 1, qRgb(0, 0, 255));
    EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), format));
    return Path(name);
  }
  // Made anew for every test and removed with its files when the test ends.
  QTemporaryDir dir_;
};

TEST_F(BitmapFiles, LoadsBmpAndPng) {
  for (const auto& [name, format] : {std::pair{"a.bmp", "BMP"}, std::pair{"b.png", "PNG"}}) {
    TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    bitmap.LoadFromFile(WriteImage(name, format));
    EXPECT_FALSE(bitmap.Empty()) << name;
    EXPECT_EQ(bitmap.Width(), 3) << name;
    EXPECT_EQ(bitmap.Height(), 2) << name;
    EXPECT_EQ(bitmap.Image().pixel(0, 0), qRgb(255, 0, 0)) << name;
    EXPECT_EQ(bitmap.Image().pixel(2, 1), qRgb(0, 0, 255)) << name;
  }
}

TEST_F(BitmapFiles, ATextFileRaisesAClearErrorAndKeepsThePicture) {
  // The ending promises a bitmap, so the error has to come from the content.
  const std::string text = Path("notes.bmp");
  QFile file(QString::fromStdString(text));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("just some words, not a picture\n");
  file.close();

  TBitmap bitmap;
  // Loaded first, so that there is a picture for the failed loads to leave alone.
  bitmap.LoadFromFile(WriteImage("good.png", "PNG"));
  for (const std::string& bad : {text, Path("missing.bmp")}) {
    try {
      bitmap.LoadFromFile(bad);
      ADD_FAILURE() << "no error for " << bad;
    } catch (const EInvalidGraphic& e) {
      const std::string message = e.what();
      // rfind with position 0 can match at the start alone, so this tests for a prefix.
      EXPECT_EQ(message.rfind("Cannot load '" + bad + "': not a readable image (", 0), 0u) << message;
      // Longer than the same text with empty brackets means that a reason stands between them.
      EXPECT_GT(message.size(), ("Cannot load '" + bad + "': not a readable image ()").size())
          << "the reader's reason is missing: " << message;
    }
    EXPECT_EQ(bitmap.Width(), 3);  // the earlier picture is kept
  }
}

TEST_F(BitmapFiles, CopiesAreIndependent) {
  TBitmap a;
  a.LoadFromFile(WriteImage("a.png", "PNG"));
  TBitmap b = a;
  // Filling this copy must not reach the pixels of a, even though QImage shares its data until one
  // side is written.
  QImage changed = b.Image();
  changed.fill(Qt::black);
  b.SetImage(changed);
  EXPECT_EQ(a.Image().pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(b.Image().pixel(0, 0), qRgb(0, 0, 0));
  TBitmap c;
  c.Assign(a);
  // Assigning over a bitmap that already holds a picture replaces it: the black is gone and the
  // blue pixel is back.
  b = c;
  EXPECT_EQ(b.Image().pixel(2, 1), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace calcora
