// The Calcora sheet file: everything a grid holds comes back as it was; a file that
// cannot be read leaves the grid as it was and says which file and what is wrong; a
// failed save leaves the old file.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QCborMap>
#include <QCborValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWidget>

#include "calcora/files_support.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {
namespace {

// A saved sheet's document as compact JSON text, the form the edits below work on (and
// that the reader takes, as it took the files of version 1).
QByteArray CompactJson(const QByteArray& cbor) {
  QCborValue document = QCborValue::fromCbor(cbor);
  // toMap on a tagged value gives an empty map, so the tag around the document has to come off
  // first.
  if (document.isTag()) document = document.taggedValue();
  // The compact form has no spaces around colons and commas, which the search strings of the edits
  // rely on, as in "colCount":8.
  return QJsonDocument(document.toMap().toJsonObject()).toJson(QJsonDocument::Compact);
}

// The two grids sit on separate forms because control names must be unique among a form's
// components: a sheet saved from a can then be loaded into b with its control names unchanged,
// while both grids are alive.
class SheetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ASSERT_TRUE(dir.isValid());
    for (QWidget* form : {&formA, &formB}) form->resize(700, 500);
    a = MakeGrid(formA);
    b = MakeGrid(formB);
  }
  void TearDown() override { ResetSettings(); }

  // The broken-file cases depend on these counts: they search for "colCount":8 and "rowCount":12
  // and expect the ranges 0 to 7 and 0 to 11 in the messages.
  static TCalcora* MakeGrid(QWidget& form) {
    auto* g = new TCalcora(&form);
    g->setGeometry(0, 0, 680, 480);
    g->SetColCount(8);
    g->SetRowCount(12);
    form.show();
    g->HandleNeeded();
    return g;
  }

  // Keeps each file in the fixture's own temporary folder, which QTemporaryDir removes together
  // with the fixture.
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // A sheet with something of every kind: numbers, formulas, dates and times, a failed
  // entry, formats, styles, locks, hidden lines, every control, a bitmap, settings.
  void FillRichSheet(TCalcora& g) {
    g.SetCellText(1, 1, "12.5");
    g.SetCellText(1, 2, "=a1*2");
    g.SetCellText(1, 3, "@sum(a1.a2)");
    g.SetCellText(2, 1, "hello, \"world\"");
    g.SetCellType(2, 2, ctdate);
    g.SetCellText(2, 2, "3/4/2026");
    g.SetCellType(2, 3, cttime);
    g.SetCellText(2, 3, "10:30");
    g.SetCellText(2, 4, "=1/");  // a failed entry: stays as typed, Modified
    g.SetCellFormat(1, 1, ffCurrency, 2);
    g.SetColFormat(3, ffExponent, 3);
    TFont font;
    font.SetName("DejaVu Serif");
    font.SetHeight(-17);
    font.SetColor(clRed);
    font.SetStyle(fsBold | fsItalic);
    g.SetCellFont(1, 2, font);
    g.SetRowBrush(5, TBrush{.Color = 0x00C0FFEE, .Style = bsCross});
    g.SetColAlignment(4, taCenter);
    // The border fields are set directly on the cell record, so the pointer is checked first.
    if (TCell* cell = g.Cell(4, 4)) {
      cell->BorderColor = clBlue;
      cell->BorderWidth = 2;
      cell->BorderSides = {bdLeft, bdBottom};
      cell->BorderStyle = psDot;
    }
    g.LockCell(5, 5);
    g.HideRow(7);
    g.HideCol(6);
    g.SetColWidths(2, 90);
    g.MakeCheckBox(3, 8, "Tick", true, "TickBox");
    // The one control here made with an empty name, so the sheet also covers that case.
    g.MakeButton(4, 8, "Press", "");
    g.MakeComboBox(5, 8, csDropDownList, "Pick");
    g.AddComboItem(5, 8, "one");
    g.AddComboItem(5, 8, "two");
    g.MakeSpinEdit(3, 9, 7, "Spin");
    // The picture is not square and has a single red pixel off its centre, so a flipped, turned or
    // rescaled copy would differ from it.
    QImage picture(9, 6, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixel(2, 3, qRgb(255, 0, 0));
    TBitmap bitmap;
    bitmap.SetImage(picture);
    g.PutBitMap(1, 10, bitmap);
    g.SetCells(0, 3, "row three");
    g.SetShowZeros(true);
    g.SetCalcOrder(coCols);
    g.SetDefaultCellformat(ffFixed);
    g.SetDecimals(3);
    g.SetFixedColor(0x00112233);
  }

  QTemporaryDir dir;
  QWidget formA, formB;
  TCalcora* a = nullptr;
  TCalcora* b = nullptr;
};

TEST_F(SheetFile, EveryFieldComesBackAsSaved) {
  FillRichSheet(*a);
  b->SetColCount(3);  // the loaded sheet brings its own counts, sizes and settings
  b->SetRowCount(30);
  b->SetFixedCols(2);
  const TFileReport saved = a->SaveToFile(Path("rich.calcora"));
  EXPECT_EQ(saved.FormulasAsValues, 0);
  const TFileReport loaded = b->LoadFromFile(Path("rich.calcora"));
  EXPECT_EQ(loaded.TextsCut, 0);
  ExpectSameSheet(*a, *b);
  // What was loaded behaves as the original: the formulas compute from the loaded cells.
  b->SetCellText(1, 1, "1");
  b->Recalculate();
  // Only b's first cell was changed to 1, while a still holds 12.5 there, so 2.00 shows that the
  // formula reads b's own cell.
  EXPECT_EQ(b->Cell(1, 2)->CellValue, "2.00");
  // Loading the same file again (its control names are the grid's own now) works.
  b->LoadFromFile(Path("rich.calcora"));
  // The second load also has to undo the 1 typed above, or the two sheets would differ.
  ExpectSameSheet(*a, *b);
}

TEST_F(SheetFile, AGridNeverShownSavesAndLoads) {
  QWidget form;
  // Unlike the fixture's grids, this one gets neither a show nor a HandleNeeded call before it is
  // written to and saved.
  auto* hidden = new TCalcora(&form);
  hidden->SetColCount(4);
  hidden->SetRowCount(4);
  hidden->SetCells(2, 2, "typed before show");
  hidden->SaveToFile(Path("hidden.calcora"));
  b->LoadFromFile(Path("hidden.calcora"));
  EXPECT_EQ(b->Cells(2, 2), "typed before show");
  EXPECT_EQ(b->ColCount(), 4);
  // The loading side is tried without being shown as well.
  auto* fresh = new TCalcora(&form);
  fresh->LoadFromFile(Path("hidden.calcora"));
  EXPECT_EQ(fresh->Cells(2, 2), "typed before show");
}

TEST_F(SheetFile, ALongTextIsCutAndCounted) {
  a->SetCells(1, 1, "x");
  a->SaveToFile(Path("long.calcora"));
  QFile file(Path("long.calcora"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray bytes = file.readAll();
  file.close();
  // A text of 300 characters in the file, where the grid holds at most 255.
  const QByteArray cell = "{\"c\": 1, \"r\": 1, \"text\": \"x\"}";
  const QByteArray compact = CompactJson(bytes);
  QByteArray edited = compact;
  edited.replace("\"text\":\"x\"", "\"text\":\"" + QByteArray(300, 'y') + "\"");
  // Makes sure that the replacement found its text; otherwise the load below would read the
  // unedited "x" and fail for a misleading reason.
  ASSERT_NE(edited, compact);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file now holds JSON text under the same name, where the save had written CBOR.
  file.write(edited);
  file.close();
  const TFileReport report = b->LoadFromFile(Path("long.calcora"));
  EXPECT_EQ(report.TextsCut, 1);
  EXPECT_NE(report.Notes.find("cell (1, 1)"), std::string::npos) << report.Notes;
  // Of the 300 characters the first 255 stay, and the cut counts as one text however many
  // characters are lost.
  EXPECT_EQ(b->Cells(1, 1), std::string(255, 'y'));
}

// A file that cannot be read: the error names the file and the fault, the grid keeps
// what it held.
struct BrokenCase {
  const char* name;
  // Gets the whole document and returns the bytes to put in the file, which need not be JSON any
  // more.
  std::function<QByteArray(QByteArray)> edit;  // from a good file's compact text
  const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Replaces every occurrence. A pattern that is not found adds a failure, so a change in the saved
// format shows up here and the case does not go on unnoticed with an intact file.
QByteArray Replace(QByteArray bytes, const char* from, const char* to) {
  const QByteArray before = bytes;
  bytes.replace(from, to);
  EXPECT_NE(bytes, before) << from << " is not in the file";
  return bytes;
}

class BrokenSheet : public SheetFile, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSheet, LeavesTheGridAsItWas) {
  // These three cells supply what the edits search for: cells in column 1 and the control name
  // "Beta", with "Alpha" for it to collide with.
  a->SetCellText(1, 1, "41");
  a->MakeCheckBox(2, 2, "Tick", true, "Alpha");
  a->MakeButton(3, 3, "Press", "Beta");
  QBuffer good;
  good.open(QIODevice::WriteOnly);
  a->SaveToFile(good, TFileFormat::CalcoraSheet);
  const QByteArray compact = CompactJson(good.data());
  QFile file(Path("broken.calcora"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(GetParam().edit(compact));
  file.close();

  // The second grid holds a different formula and a different control, so any part of the broken
  // file that got through would change its bytes.
  b->SetCellText(1, 1, "=2+3");
  b->MakeSpinEdit(4, 4, 3, "Keep");
  const QByteArray before = SheetBytes(*b);
  try {
    b->LoadFromFile(Path("broken.calcora"));
    FAIL() << "the load succeeded";
  } catch (const EFileError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(Path("broken.calcora").toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
  }
  EXPECT_EQ(SheetBytes(*b), before);
  // Equal bytes show that the grid would save the same; these checks look at the computed value
  // and the live control as well.
  EXPECT_EQ(b->Cell(1, 1)->CellValue, "5.00");
  ASSERT_NE(b->Cell(4, 4)->SpinEdit, nullptr);
  EXPECT_EQ(b->Cell(4, 4)->SpinEdit->Name(), "Keep");
}

// Each edit breaks one rule of an otherwise good file. Dropping the first 64 from the widths
// leaves 7 sizes for 8 columns, and a fixedRows of 12 equals the row count, where 11 is the most
// allowed. "alpha" collides with "Alpha", as control names are compared without regard to case.
const BrokenCase BrokenCases[] = {
    {"Truncated", [](QByteArray s) { return s.left(s.size() / 2); }, "not a Calcora sheet (line 1"},
    {"TruncatedBinary",
     [](QByteArray s) {
       // The edit receives JSON text, so the document is turned back into CBOR before it is cut in
       // half. The three bytes put in front are the CBOR signature tag, which toCbor leaves out
       // because this value carries no tag.
       const QByteArray cbor = QCborValue::fromJsonValue(QJsonDocument::fromJson(s).object()).toCbor();
       return QByteArray("\xd9\xd9\xf7", 3) + cbor.left(cbor.size() / 2);
     },
     "not a Calcora sheet (it is cut short or corrupt at byte"},
    {"Empty", [](QByteArray) { return QByteArray(); }, "not a Calcora sheet"},
    {"OtherJson", [](QByteArray) { return QByteArray("{\"format\":\"other\"}"); },
     "not a Calcora sheet"},
    {"PackedFile", [](QByteArray) { return QByteArray("PK\x03\x04rest of a zip", 18); },
     "not a Calcora sheet"},
    {"NewerMajorVersion", [](QByteArray s) { return Replace(s, "\"version\":\"2.0\"", "\"version\":\"3.0\""); },
     "version 3.0, newer than this program reads"},
    {"CountNotANumber", [](QByteArray s) { return Replace(s, "\"colCount\":8", "\"colCount\":\"8\""); },
     "'colCount' is not a whole number"},
    {"TooLarge",
     [](QByteArray s) {
       // Each count alone fits a signed 32-bit integer, but together they ask for
       // 4,000,000,000,000,000,000 cells. Both replacements are needed for that, hence the
       // nesting.
       return Replace(Replace(s, "\"colCount\":8", "\"colCount\":2000000000"), "\"rowCount\":12",
                      "\"rowCount\":2000000000");
     },
     "larger than the grid can hold"},
    {"FixedPastCount", [](QByteArray s) { return Replace(s, "\"fixedRows\":1", "\"fixedRows\":12"); },
     "'fixedRows' is not a whole number from 0 to 11"},
    {"SizesMissing", [](QByteArray s) { return Replace(s, "\"colWidths\":[64,", "\"colWidths\":["); },
     "'colWidths' does not hold 8 sizes"},
    {"CellOutside", [](QByteArray s) { return Replace(s, "\"c\":1,", "\"c\":8,"); },
     "'c' is not a whole number from 0 to 7"},
    {"UnknownType", [](QByteArray s) { return Replace(s, "\"c\":1,", "\"c\":1,\"type\":\"ctnumber\","); },
     "is no Tctype name"},
    {"UnknownField", [](QByteArray s) { return Replace(s, "\"c\":1,", "\"c\":1,\"colour\":3,"); },
     "cell (1, 1): unknown field 'colour'"},
    {"BadBitmap", [](QByteArray s) { return Replace(s, "\"c\":1,", "\"c\":1,\"bitmap\":\"AAAA\","); },
     "'bitmap' is not a PNG image"},
    {"TwoControlsOneName", [](QByteArray s) { return Replace(s, "\"name\":\"Beta\"", "\"name\":\"alpha\""); },
     "two controls are named"},
    {"NotAName", [](QByteArray s) { return Replace(s, "\"name\":\"Beta\"", "\"name\":\"2 words\""); },
     "'2 words' is not a valid control name"},
};

INSTANTIATE_TEST_SUITE_P(Files, BrokenSheet, ::testing::ValuesIn(BrokenCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SheetFile, AControlNameTakenOnTheFormPutsTheOldSheetBack) {
  // A second grid on the same form names its controls among the same components: a
  // file whose control bears a name taken there fails halfway into the load.
  auto* neighbour = new TCalcora(&formB);
  neighbour->setGeometry(0, 0, 10, 10);
  neighbour->HandleNeeded();
  // This takes the name on formB. On formA it is still free, so the next line can give it to a
  // button there and the saved file is valid in itself.
  neighbour->MakeButton(1, 1, "Mine", "Taken");
  a->MakeButton(2, 2, "Press", "Taken");
  a->SetCellText(1, 1, "=7*6");
  a->SaveToFile(Path("taken.calcora"));
  b->SetCellText(3, 3, "kept");
  b->MakeCheckBox(1, 5, "Old", false, "OldBox");
  // Taken with the old text and check box in place, as both have to survive the failed load.
  const QByteArray before = SheetBytes(*b);
  EXPECT_THROW(b->LoadFromFile(Path("taken.calcora")), EFileError);
  EXPECT_EQ(SheetBytes(*b), before);
  EXPECT_EQ(b->Cells(3, 3), "kept");
  // The bytes could match without a working control, so the check box itself is looked up, under
  // its old name.
  ASSERT_NE(b->Cell(1, 5)->CheckBox, nullptr);
  EXPECT_EQ(b->Cell(1, 5)->CheckBox->Name(), "OldBox");
}

TEST_F(SheetFile, AFailedSaveLeavesTheOldFile) {
  a->SetCellText(1, 1, "first");
  // The first save takes its format from the extension .calcora; the second one, below, names ODS
  // explicitly for the same path.
  a->SaveToFile(Path("keep.ods.calcora"));
  QFile old(Path("keep.ods.calcora"));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray first = old.readAll();
  // Closed before the next save, and opened again afterwards so that the second read starts from
  // the beginning of whatever file then bears the name.
  old.close();
  a->SetCellText(1, 1, "second");
  // ODS is read only: the writer fails after the file was opened for the save.
  EXPECT_THROW(a->SaveToFile(Path("keep.ods.calcora"), TFileFormat::Ods), EFileError);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), first);
  // The folder may hold just this one file, so a temporary file left behind by the failed save
  // would fail the test.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.ods.calcora"});
}

TEST_F(SheetFile, TheDocumentedExampleLoads) {
  // The macro must expand to a string literal, because it is joined to the rest of the path at
  // compile time.
  QFile doc(QStringLiteral(CALCORA_SOURCE_DIR "/docs/calcora-sheet.md"));
  ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
  const QByteArray text = doc.readAll();
  // The 8 is the length of the opening fence with its line break. If there is no such fence,
  // indexOf gives -1 and start becomes 7, which the assertion below turns down.
  const qsizetype start = text.indexOf("```json\n") + 8, end = text.indexOf("```", start);
  ASSERT_GT(start, 8);
  const QByteArray json = text.mid(start, end - start);
  QByteArray version1 = json;
  // The pattern has a space after the colon because the documented example is not compact JSON.
  // The assertion after it catches an example whose version line has changed.
  version1.replace("\"version\": \"2.0\"", "\"version\": \"1.0\"");
  ASSERT_NE(version1, json);
  // As a file holds it (CBOR), as JSON text, and as a file of version 1 was written.
  const QByteArray cbor =
      QCborValue(QCborKnownTags::Signature, QCborValue::fromJsonValue(QJsonDocument::fromJson(json).object()))
          .toCbor();
  // All three forms go into the same grid one after the other, so the second and third load also
  // replace the check box made by the one before.
  for (const QByteArray& form : {cbor, json, version1}) {
    SCOPED_TRACE(form.left(40).toStdString());
    QBuffer example;
    example.setData(form);
    b->LoadFromFile(example, TFileFormat::CalcoraSheet, "example");
    EXPECT_EQ(b->ColCount(), 3);
    EXPECT_EQ(b->Cells(2, 1), "42.00");
    EXPECT_EQ(b->Cell(2, 1)->Formula, "=a1*2");
    ASSERT_NE(b->Cell(1, 2)->CheckBox, nullptr);
    EXPECT_TRUE(b->Cell(1, 2)->CheckBox->Checked());
    EXPECT_EQ(b->Cell(1, 2)->CheckBox->Caption(), "Done");
  }
  // The grid now holds the version 1 form, loaded last; 5 in the first cell makes =a1*2 give
  // 10.00, so its formula is live and not just a stored 42.00.
  b->SetCellText(1, 1, "5");
  b->Recalculate();
  EXPECT_EQ(b->Cells(2, 1), "10.00");
}

TEST_F(SheetFile, ErrorsNameTheFile) {
  // Neither file is created. For the first the failure to read is reported, for the second the
  // extension, though that file is missing too.
  const struct {
    QString path;
    const char* message;
  } cases[] = {
      {Path("missing.calcora"), "Cannot read '"},
      {Path("sheet.doc"), "extension names no sheet format"},
  };
  for (const auto& c : cases) {
    try {
      b->LoadFromFile(c.path);
      // Adds a failure without leaving the test, so the remaining case still runs.
      ADD_FAILURE() << c.path.toStdString() << " loaded";
    } catch (const EFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path.toStdString()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Saving does not create missing folders; it throws.
  EXPECT_THROW(a->SaveToFile(Path("no/such/folder/x.calcora")), EFileError);
}

}  // namespace
}  // namespace calcora::testing
