// PutBitMap through the open dialog: a BMP and a PNG shown, a cancelled dialog and a
// file that is no picture changing nothing (the latter with the platform's message).
#include <QFile>
#include <QTemporaryDir>

#include "demo_panel.h"

namespace calcora::testing {
namespace {

class DemoPictureTest : public DemoPanel {
 protected:
  void SetUp() override {
    DemoPanel::SetUp();
    ASSERT_TRUE(folder.isValid());
  }
  QString Path(const char* name) const { return folder.filePath(name); }
  void PutPicture(const QString& file) {
    AnswerFileDialog(file);
    Execute("PutBitMap");
    EXPECT_TRUE(DialogAnswered());
  }
  QTemporaryDir folder;
};

TEST_F(DemoPictureTest, PutBitMapShowsTheChosenPicture) {
  struct Picture {
    const char* file;
    QColor colour;
    Longint row;
  };
  // The dialog offers bitmap files; a PNG typed in by name loads as well.
  const Picture pictures[] = {{.file = "red.bmp", .colour = QColor(200, 40, 40), .row = 2},
                              {.file = "blue.png", .colour = QColor(30, 60, 220), .row = 3}};
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.file);
    ASSERT_TRUE(SmallPicture(p.colour).save(Path(p.file)));
    ClickCell(2, p.row);
    PutPicture(Path(p.file));
    const TCell* cell = Grid().Cell(2, p.row);
    ASSERT_TRUE(cell->Bitmap) << "the grid keeps its own copy";
    EXPECT_EQ(cell->Bitmap->Width(), 10);
    EXPECT_EQ(cell->Bitmap->Height(), 8);
    EXPECT_EQ(cell->Bitmap->Image().pixelColor(5, 4), p.colour);
  }
  EXPECT_TRUE(ShownErrors().empty());
  EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &Grid(); }, 2000));
}

TEST_F(DemoPictureTest, ACancelledOrUnreadablePictureChangesNothing) {
  ClickCell(2, 2);
  const SheetState before = Capture(Grid());
  AnswerDialog<QDialog>(Cancel);
  Execute("PutBitMap");
  EXPECT_TRUE(DialogAnswered());
  EXPECT_TRUE(Capture(Grid()) == before) << "cancelled";
  EXPECT_TRUE(ShownErrors().empty());

  // A text file renamed to .bmp: the platform's message, and the form goes on.
  {
    QFile text(Path("notes.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
  }
  PutPicture(Path("notes.bmp"));
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_NE(ShownErrors().front().find("notes.bmp"), std::string::npos) << ShownErrors().front();
  EXPECT_TRUE(Capture(Grid()) == before) << "unreadable";
  EXPECT_TRUE(form->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &Grid(); }, 2000));
  Execute("LockCell");
  EXPECT_TRUE(Grid().Cell(2, 2)->Locked) << "the next method runs";
}

}  // namespace
}  // namespace calcora::testing
