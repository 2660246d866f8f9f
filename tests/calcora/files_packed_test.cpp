// XLSX and ODS read: files LibreOffice made from a CSV with formulas come in with the
// same values and, where the grid's language has them, the same formulas; what we
// write reads back; broken, oversized and mislabelled files are refused whole.
#include <QWidget>

#include "calcora/files_peer.h"
#include "calcora/files_support.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {
namespace {

class PackedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ASSERT_TRUE(dir.isValid());
    form.resize(800, 500);
    grid = new TCalcora(&form);
    grid->setGeometry(0, 0, 780, 480);
    grid->SetColCount(6);
    grid->SetRowCount(6);
    form.show();
    grid->HandleNeeded();
  }
  void TearDown() override { ResetSettings(); }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void Write(const char* name, const QByteArray& bytes) const {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QByteArray Read(const QString& path) const {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  QTemporaryDir dir;
  QWidget form;
  TCalcora* grid = nullptr;
};

class PeerMade : public PackedFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(PeerMade, ComesInWithItsValuesAndFormulas) {
  CALCORA_NEED_SOFFICE();
  Write("made.csv", "1,2,=A1+B1\n3.5,=A2*2,=2^0.5\n=SUM(A1:A2),hello,=AVERAGE(A1:A2)\n");
  const QString file = Convert(Path("made.csv"), GetParam(), GetParam(), dir.path());
  ASSERT_FALSE(file.isEmpty());
  grid->SetCells(1, 0, "header");
  const TFileReport report = grid->LoadFromFile(file);
  // The one the grid's language lacks and the one it computes otherwise (its integer
  // power) come in as LibreOffice's values.
  EXPECT_EQ(report.FormulasAsValues, 2) << report.Notes;
  EXPECT_NE(report.Notes.find("C2"), std::string::npos) << report.Notes;
  EXPECT_NE(report.Notes.find("C3"), std::string::npos) << report.Notes;
  const struct {
    Longint c, r;
    const char* entry;
    const char* shown;
  } cells[] = {
      {1, 1, "1", "1"},                   {2, 1, "2", "2"},
      {3, 1, "=a1+b1", "3"},              {1, 2, "3.5", "3.5"},
      {2, 2, "=a2*2", "7"},               {3, 2, "1.4142135623731", "1.41421356237333384"},  // the nearest 6-byte real
      {1, 3, "@sum(a1.a2)", "4.5"},       {2, 3, "hello", "hello"},
      {3, 3, "2.25", "2.25"},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE("cell (" + std::to_string(c.c) + ", " + std::to_string(c.r) + ")");
    const TCell* cell = grid->Cell(c.c, c.r);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Formula, c.entry);
    EXPECT_EQ(grid->Cells(c.c, c.r), c.shown);
  }
  EXPECT_EQ(grid->Cells(1, 0), "header");  // the header cells keep their texts
  EXPECT_EQ(grid->ColCount(), 6);           // the grid keeps its size when the sheet fits
}

INSTANTIATE_TEST_SUITE_P(Files, PeerMade, ::testing::Values("xlsx", "ods"),
                         [](const auto& p) { return std::string(p.param); });

TEST_F(PackedFile, OurXlsxReadsBack) {
  grid->SetCellText(1, 1, "12.5");
  grid->SetCellText(2, 1, "=a1*2");
  grid->SetCellFormat(3, 1, ffNumber, 1);
  grid->SetCellText(3, 1, "1234.5");
  grid->SetCellType(1, 2, cttext);
  grid->SetCellText(1, 2, "a text");
  grid->SetCellType(2, 2, ctdate);
  grid->SetCellText(2, 2, "3/4/2026");
  grid->SetCellAlignment(3, 2, taCenter);
  grid->SetCellText(3, 2, "7");
  grid->SetCellText(4, 2, "=3!");  // written as its value
  grid->SetColWidths(2, 120);
  grid->HideRow(4);
  grid->SaveToFile(Path("ours.xlsx"));

  QWidget other;
  auto* back = new TCalcora(&other);
  back->SetColCount(6);
  back->SetRowCount(6);
  other.show();
  back->HandleNeeded();
  back->LoadFromFile(Path("ours.xlsx"));
  for (const auto& [c, r] : std::vector<std::pair<Longint, Longint>>{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}})
    EXPECT_EQ(back->Cells(c, r), grid->Cells(c, r)) << c << "," << r;
  EXPECT_EQ(back->Cell(2, 1)->Formula, "=a1*2");
  EXPECT_EQ(back->Cell(3, 1)->Format, ffNumber);
  EXPECT_EQ(back->GetCellType(2, 2), ctdate);
  EXPECT_EQ(back->Cell(3, 2)->Alignment, taCenter);
  EXPECT_EQ(back->Cell(4, 2)->Formula, "6");
  EXPECT_NEAR(back->ColWidths(2), 120, 8);
  EXPECT_EQ(back->RowHeights(4), 0);
}

struct BadPacked {
  const char* name;
  const char* file;  // the name it is loaded as
  std::function<QByteArray(const QByteArray& xlsx, const QByteArray& csv)> bytes;
  const char* message;
};

void PrintTo(const BadPacked& c, std::ostream* os) { *os << c.name; }

// A copy of `zip` whose central directory declares 2 GiB for its first entry.
QByteArray Inflated(QByteArray zip) {
  const qsizetype at = zip.indexOf(QByteArray("PK\x01\x02", 4));
  if (at < 0) return {};
  zip[at + 24] = '\xFF';
  zip[at + 25] = '\xFF';
  zip[at + 26] = '\xFF';
  zip[at + 27] = '\x7F';
  return zip;
}

class PackedBad : public PackedFile, public ::testing::WithParamInterface<BadPacked> {};

TEST_P(PackedBad, IsRefusedAndTheGridStays) {
  grid->SetCellText(1, 1, "=6*7");
  grid->SaveToFile(Path("good.xlsx"));
  const QByteArray xlsx = Read(Path("good.xlsx"));
  grid->SetCellText(2, 2, "kept");
  const QByteArray before = SheetBytes(*grid);
  Write(GetParam().file, GetParam().bytes(xlsx, "a,b\n1,2\n"));
  try {
    grid->LoadFromFile(Path(GetParam().file));
    FAIL() << "the load succeeded";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find(Path(GetParam().file).toStdString()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(SheetBytes(*grid), before);
}

const BadPacked BadPackedCases[] = {
    {"Truncated", "cut.xlsx", [](const QByteArray& x, const QByteArray&) { return x.left(x.size() / 2); },
     "its zip directory is broken"},
    {"Empty", "empty.xlsx", [](const QByteArray&, const QByteArray&) { return QByteArray(); },
     "not a zip archive"},
    {"TextUnderXlsx", "text.xlsx", [](const QByteArray&, const QByteArray& csv) { return csv; },
     "not an XLSX file (not a zip archive)"},
    {"XlsxUnderOds", "sheet.ods", [](const QByteArray& x, const QByteArray&) { return x; },
     "not an ODS file (it is an XLSX file)"},
    {"ZipBomb", "bomb.xlsx", [](const QByteArray& x, const QByteArray&) { return Inflated(x); },
     "MiB, more than the 1024 MiB a sheet file may hold"},
    {"CorruptPart", "corrupt.xlsx",
     [](const QByteArray& x, const QByteArray&) {
       QByteArray broken = x;
       // Garbles the compressed data after the first local header's name.
       for (qsizetype i = 60; i < std::min<qsizetype>(broken.size() - 200, 400); ++i) broken[i] = char(i * 7);
       return broken;
     },
     "Cannot read"},
};

INSTANTIATE_TEST_SUITE_P(Files, PackedBad, ::testing::ValuesIn(BadPackedCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace calcora::testing
