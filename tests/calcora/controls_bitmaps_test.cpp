// Pictures in cells: loaded from real BMP and PNG files, copied into the cell, the
// row and column sized to them or the picture stretched over the cell, and the
// pixels the grid then paints.
#include <QImage>
#include <QTemporaryDir>

#include "controls_fixture.h"
#include "calcora/ui/errors.h"

namespace calcora::testing {
namespace {

// Pictures are written to a temporary directory that goes away with the fixture, and loaded back
// through TBitmap, so real file decoding is part of each test.
class ControlsBitmaps : public ControlsForm {
 protected:
  // A picture whose left half is red and right half blue, written as `file`.
  std::string WritePicture(const char* file, const char* format, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Integer division puts the border at width / 2: a 100 pixel picture is red in columns 0 to 49
    // and blue from 50.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width / 2; ++x) image.setPixelColor(x, y, Qt::red);
    const QString path = dir.filePath(QString::fromUtf8(file));
    EXPECT_TRUE(image.save(path, format));
    return path.toStdString();
  }

  // Grabbing renders the viewport afresh; x and y are viewport coordinates, as CellRect gives
  // them.
  QColor PixelAt(int x, int y) {
    return grid->viewport()->grab().toImage().pixelColor(x, y);
  }

  QTemporaryDir dir;
};

TEST_F(ControlsBitmaps, APictureSizesItsRowAndColumnAndIsDrawnAtItsOwnSize) {
  for (const char* format : {"BMP", "PNG"}) {
    SCOPED_TRACE(format);
    {
      // The inner block destroys the picture before the pixels are read, so the cell can only be
      // drawing from its own copy.
      TBitmap picture;  // the caller's, gone right after the call
      picture.LoadFromFile(WritePicture(format == std::string("BMP") ? "p.bmp" : "p.png", format, 100, 40));
      grid->PutBitMap(3, 2, picture);
    }
    EXPECT_EQ(grid->ColWidths(3), 100);
    EXPECT_EQ(grid->RowHeights(2), 40);
    const TRect r = grid->CellRect(3, 2);
    // Left + 49 and Left + 50 lie on either side of the colour border, and Right and Bottom are
    // exclusive, so Right - 1 is the picture's last column.
    EXPECT_EQ(PixelAt(r.Left, r.Top), QColor(Qt::red));
    EXPECT_EQ(PixelAt(r.Left + 49, r.Bottom - 1), QColor(Qt::red));
    EXPECT_EQ(PixelAt(r.Left + 50, r.Top), QColor(Qt::blue));
    EXPECT_EQ(PixelAt(r.Right - 1, r.Bottom - 1), QColor(Qt::blue));
    EXPECT_EQ(grid->GetCellType(3, 2), ctformula) << "type and texts stay";
  }

  // Its width and height are 0, and the column and row take those sizes too.
  grid->PutBitMap(4, 5, TBitmap());  // an empty picture
  EXPECT_EQ(grid->ColWidths(4), 0);
  EXPECT_EQ(grid->RowHeights(5), 0);
}

TEST_F(ControlsBitmaps, StretchedPicturesFillTheirCellAndChangeNoSize) {
  grid->SetStretchBitmap(true);
  grid->SetColWidths(3, 90);
  grid->SetRowHeights(2, 30);
  TBitmap picture;
  picture.LoadFromFile(WritePicture("small.png", "PNG", 10, 4));
  grid->PutBitMap(3, 2, picture);
  EXPECT_EQ(grid->ColWidths(3), 90);
  EXPECT_EQ(grid->RowHeights(2), 30);
  const TRect r = grid->CellRect(3, 2);
  // Stretched from 10 to 90 pixels, the colour border falls at 45; the samples at 40 and 50 keep
  // clear of it, where scaling may blend the colours.
  EXPECT_EQ(PixelAt(r.Left + 2, r.Top + 1), QColor(Qt::red));
  EXPECT_EQ(PixelAt(r.Left + 40, r.Bottom - 2), QColor(Qt::red));
  EXPECT_EQ(PixelAt(r.Left + 50, r.Top + 1), QColor(Qt::blue));
  EXPECT_EQ(PixelAt(r.Right - 2, r.Bottom - 2), QColor(Qt::blue));

  // With stretching on, clearing leaves the sizes alone too; without it they return to the
  // defaults, as the next test shows.
  grid->ClearBitmap(3, 2);
  EXPECT_EQ(grid->ColWidths(3), 90);
  EXPECT_EQ(grid->RowHeights(2), 30);
}

TEST_F(ControlsBitmaps, ClearingGivesTheDefaultSizesAndTheTextBack) {
  grid->SetCellText(3, 2, "7");
  TBitmap picture;
  picture.LoadFromFile(WritePicture("p.bmp", "BMP", 100, 40));
  grid->PutBitMap(3, 2, picture);
  TBitmap second;
  second.LoadFromFile(WritePicture("q.png", "PNG", 30, 20));
  grid->PutBitMap(3, 2, second);  // replaces the first
  EXPECT_EQ(grid->Cell(3, 2)->Bitmap->Width(), 30);

  grid->ClearBitmap(3, 2);
  EXPECT_EQ(grid->Cell(3, 2)->Bitmap, nullptr);
  EXPECT_EQ(grid->ColWidths(3), grid->DefaultColWidth());
  EXPECT_EQ(grid->RowHeights(2), grid->DefaultRowHeight());
  const TRect r = grid->CellRect(3, 2);
  EXPECT_NE(PixelAt(r.Left + 1, r.Top + 1), QColor(Qt::red)) << "the cell draws its text again";

  // A width other than the default makes the reset visible.
  grid->SetColWidths(5, 30);
  grid->ClearBitmap(5, 5);  // no picture there: the sizes still go back
  EXPECT_EQ(grid->ColWidths(5), grid->DefaultColWidth());

  // Set again because the call above reset it; any call below that reached column 5 would change
  // it.
  grid->SetColWidths(5, 30);
  for (auto [c, r2] : {std::pair{-1, 5}, std::pair{10, 5}, std::pair{5, 40}, std::pair{5, -1}}) {
    grid->ClearBitmap(c, r2);
    grid->PutBitMap(c, r2, picture);
  }
  EXPECT_EQ(grid->ColWidths(5), 30) << "outside the grid nothing changes";
  // In a row-by-row store of ten columns, (-1, 5) would land on index 5 * 10 - 1 = 49, which is
  // the place of (9, 4).
  EXPECT_EQ(grid->Cell(9, 4)->Bitmap, nullptr) << "a negative column reaches no other cell";
}

TEST_F(ControlsBitmaps, AFileThatIsNoPictureGivesAClearErrorAndTheCellKeepsItsPicture) {
  TBitmap picture;
  picture.LoadFromFile(WritePicture("p.png", "PNG", 20, 10));
  grid->PutBitMap(3, 2, picture);
  // The name ends in .bmp, so only the content can make the load fail.
  const QString bad = dir.filePath("notes.bmp");
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("these are words, not pixels");
  // Closing writes out the buffered text before the picture loader opens the file.
  file.close();

  try {
    picture.LoadFromFile(bad.toStdString());
    ADD_FAILURE() << "the text file was read as a picture";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot load '" + bad.toStdString() + "': not a readable image"),
              std::string::npos)
        << e.what();
  }
  // The failed load leaves the picture object as it was, and the cell's copy and column width with
  // it.
  EXPECT_EQ(picture.Width(), 20);
  EXPECT_EQ(grid->Cell(3, 2)->Bitmap->Width(), 20);
  EXPECT_EQ(grid->ColWidths(3), 20);
}

}  // namespace
}  // namespace calcora::testing
