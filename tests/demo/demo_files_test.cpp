// The demo's sheet after Set Formulas and every method of the list, saved as a
// Calcora sheet and loaded into a second form: every field of every cell, the texts,
// the sizes, the controls and the bitmaps come back as they were.
#include <QFileInfo>
#include <QTemporaryDir>

#include "calcora/files_support.h"
#include "demo_panel.h"

namespace calcora::testing {
namespace {

class DemoFilesTest : public DemoPanel {
 protected:
  void SetUp() override {
    DemoPanel::SetUp();
    ASSERT_TRUE(folder.isValid());
  }
  QString Path(const char* name) const { return folder.filePath(name); }

  // Runs `method` on cell (c, r), a colour or font dialog answered when it asks.
  void Run(const char* method, Longint c, Longint r) {
    Show(c, r);
    ClickCell(c, r);
    const std::string_view m(method);
    if (m.ends_with("Brush")) {
      AnswerDialog<QColorDialog>([](QColorDialog& d) {
        d.setCurrentColor(QColor(32, 128, 192));
        d.accept();
      });
    } else if (m.ends_with("Font")) {
      AnswerDialog<QFontDialog>([](QFontDialog& d) {
        QFont font("DejaVu Serif");
        font.setPointSize(12);
        font.setItalic(true);
        d.setCurrentFont(font);
        d.accept();
      });
    } else if (m == "PutBitMap") {
      AnswerFileDialog(picture);
    }
    Execute(method);
  }

  // Scrolls cell (c, r) into view, as a user would before clicking it.
  void Show(Longint c, Longint r) {
    if (!Grid().CellRect(c, r).IsEmpty()) return;
    Grid().SetLeftCol(Grid().FixedCols());
    Grid().SetTopRow(Grid().FixedRows());
    if (Grid().CellRect(c, r).IsEmpty()) {
      Grid().SetLeftCol(c);
      Grid().SetTopRow(r);
    }
  }

  QTemporaryDir folder;
  QString picture;
};

TEST_F(DemoFilesTest, TheWholeSheetComesBack) {
  picture = Path("picture.png");
  ASSERT_TRUE(SmallPicture(QColor(20, 160, 90)).save(picture));
  Run("MakeNewSheet", 1, 1);
  Click(form->Button2);  // Set Formulas
  Enter(4, 12, "=(2");  // a failed entry, shown as typed
  Enter(4, 11, "@date(3,4,26)");
  Run("AddCol", 1, 1);
  Run("AddRow", 1, 1);
  Run("InsertCol", 5, 1);
  Run("InsertRow", 1, 13);
  Run("DeleteCol", 6, 1);
  Run("DeleteRow", 1, 13);
  Run("LockCol", 5, 2);
  Run("UnlockAllCells", 1, 1);
  Run("MakeButton", 3, 2);
  Run("MakeCheckBox", 3, 4);
  Run("MakeComboBox", 3, 6);
  Run("MakeSpinEdit", 4, 8);
  Run("PutBitMap", 5, 10);
  Run("PutBitMap", 6, 11);
  Run("ClearBitmap", 6, 11);
  Run("SetCellBrush", 1, 11);
  Run("SetColBrush", 2, 3);
  Run("SetRowBrush", 1, 9);
  Run("SetCellFont", 1, 3);
  Run("SetColFont", 6, 2);
  Run("SetRowFont", 1, 10);
  Click(form->RadioButton2);
  Run("SetCellAlignment", 1, 5);
  Click(form->RadioButton3);
  Run("SetColAlignment", 2, 2);
  Click(form->RadioButton1);
  Run("SetRowAlignment", 1, 7);
  PickItem(form->ComboBox2, "ffCurrency");
  StepPrecisionUp(2);
  Run("SetCellFormat", 1, 12);
  PickItem(form->ComboBox2, "ffExponent");
  Run("SetRowFormat", 1, 4);
  PickItem(form->ComboBox2, "ffFixed");
  Run("SetColFormat", 2, 1);
  PickItem(form->ComboBox3, "cttext");
  Run("SetCellType", 2, 12);
  Run("LockCell", 4, 3);
  Run("LockRow", 1, 12);
  Run("HideCol", 6, 1);
  Run("HideRow", 1, 13);
  ASSERT_TRUE(ShownErrors().empty()) << ShownErrors().front();
  // The sheet holds what the steps made.
  const TCalcora& g = Grid();
  ASSERT_TRUE(g.Cell(3, 2)->Button && g.Cell(3, 4)->CheckBox && g.Cell(3, 6)->ComboBox &&
              g.Cell(4, 8)->SpinEdit);
  ASSERT_TRUE(g.Cell(5, 10)->Bitmap);
  ASSERT_TRUE(g.Cell(4, 12)->Modified);
  ASSERT_EQ(g.Cell(4, 11)->CellValue, "3/4/26");
  ASSERT_TRUE(g.Cell(4, 3)->Locked);
  ASSERT_EQ(g.ColWidths(6), 0);
  ASSERT_EQ(g.RowHeights(13), 0);

  Grid().SaveToFile(Path("demo.calcora"));
  TForm1 second;
  second.show();
  second.Calcora1->LoadFromFile(Path("demo.calcora"));
  ExpectSameSheet(Grid(), *second.Calcora1);
}

TEST_F(DemoFilesTest, SaveAsAndOpenThroughTheFileMenu) {
  Click(form->Button2);  // Set Formulas
  Run("MakeCheckBox", 3, 4);
  const QByteArray saved = SheetBytes(Grid());
  const QString file = Path("menu.calcora");
  AnswerFileDialog(file);
  form->SaveAs1->trigger();
  ASSERT_TRUE(DialogAnswered());
  ASSERT_TRUE(QFileInfo::exists(file));

  Run("MakeNewSheet", 1, 1);
  ASSERT_NE(SheetBytes(Grid()), saved);
  AnswerFileDialog(file);
  form->Open1->trigger();
  ASSERT_TRUE(DialogAnswered());
  EXPECT_EQ(SheetBytes(Grid()), saved);
  EXPECT_TRUE(ShownErrors().empty());
}

TEST_F(DemoFilesTest, AnUnreadableFileReachesTheMessageBoxAndTheSheetStays) {
  Click(form->Button2);  // Set Formulas
  const QByteArray before = SheetBytes(Grid());
  const QString file = Path("broken.xlsx");
  {
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is no workbook");
  }
  AnswerFileDialog(file);
  form->Open1->trigger();
  ASSERT_TRUE(DialogAnswered());
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_NE(ShownErrors().front().find(file.toStdString()), std::string::npos) << ShownErrors().front();
  EXPECT_NE(ShownErrors().front().find("not a zip archive"), std::string::npos) << ShownErrors().front();
  EXPECT_EQ(SheetBytes(Grid()), before);
}

}  // namespace
}  // namespace calcora::testing
