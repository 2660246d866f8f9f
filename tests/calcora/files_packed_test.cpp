// XLSX and ODS read: files LibreOffice made from a CSV with formulas come in with the
// same values and, where the grid's language has them, the same formulas; what we
// write reads back; broken, oversized and mislabelled files are refused whole.
#include <QWidget>
#include <xlsxwriter.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "calcora/files_peer.h"
#include "calcora/files_support.h"
#include "calcora/grid/sheet_file_p.h"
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

  // A second grid as the fixture's was made.
  TCalcora* Other() {
    auto* other = new TCalcora(&otherForm);
    other->setGeometry(0, 0, 780, 480);
    other->SetColCount(6);
    other->SetRowCount(6);
    otherForm.show();
    other->HandleNeeded();
    return other;
  }

  QTemporaryDir dir;
  QWidget form, otherForm;
  TCalcora* grid = nullptr;
};

// While one lives, XLSX and ODS loads enter each cell through the grid's operations.
struct TEnteredOneByOne {
  TEnteredOneByOne() { sheet_file::SetPackedEntriesOneByOne(true); }
  ~TEnteredOneByOne() { sheet_file::SetPackedEntriesOneByOne(false); }
  TEnteredOneByOne(const TEnteredOneByOne&) = delete;
  TEnteredOneByOne& operator=(const TEnteredOneByOne&) = delete;
};

// An XLSX written cell by cell with libxlsxwriter, as another program writes one.
class TWrittenXlsx {
 public:
  explicit TWrittenXlsx(const QString& path)
      : FPath(path.toStdString()), FBook(workbook_new(FPath.c_str())), FSheet(workbook_add_worksheet(FBook, nullptr)) {}
  ~TWrittenXlsx() { Close(); }
  lxw_format* Format(const char* numberFormat, lxw_format_alignments align = LXW_ALIGN_NONE) {
    lxw_format* format = workbook_add_format(FBook);
    if (numberFormat) format_set_num_format(format, numberFormat);
    if (align != LXW_ALIGN_NONE) format_set_align(format, align);
    return format;
  }
  void Number(int r, int c, double v, lxw_format* f = nullptr) { worksheet_write_number(FSheet, r, c, v, f); }
  void Text(int r, int c, const std::string& s, lxw_format* f = nullptr) {
    worksheet_write_string(FSheet, r, c, s.c_str(), f);
  }
  void Bool(int r, int c, bool b) { worksheet_write_boolean(FSheet, r, c, b, nullptr); }
  void Formula(int r, int c, const char* formula, double cached, lxw_format* f = nullptr) {
    worksheet_write_formula_num(FSheet, r, c, formula, f, cached);
  }
  void Close() {
    if (FBook) {
      ASSERT_EQ(workbook_close(FBook), LXW_NO_ERROR);
    }
    FBook = nullptr;
  }

 private:
  std::string FPath;
  lxw_workbook* FBook;
  lxw_worksheet* FSheet;
};

// Numbers at the ends of the grid's real range and beyond 15 digits, texts, booleans,
// dates, times, formulas that translate and some that do not, the number formats that
// map and alignments; every formula reads cells before it only.
void WriteMixedSheet(TWrittenXlsx& x) {
  lxw_format* fixed = x.Format("0.00");
  lxw_format* grouped = x.Format("#,##0.00", LXW_ALIGN_RIGHT);
  lxw_format* money = x.Format("$#,##0.00");
  lxw_format* exponent = x.Format("0.00E+00", LXW_ALIGN_CENTER);
  lxw_format* whole = x.Format("0");
  lxw_format* date = x.Format("yyyy-mm-dd");
  lxw_format* time = x.Format("hh:mm:ss");
  lxw_format* stamp = x.Format("yyyy-mm-dd hh:mm");
  lxw_format* centred = x.Format(nullptr, LXW_ALIGN_CENTER);
  const double numbers[] = {0, -0.0, 1, -1, 0.1 + 0.2, 1e-39, 2.9e-39, 1.7e38, -1.7e38, 123456789012345678.0,
                            1e15, 0.000123, 9007199254740993.0, -12345.678};
  int c = 0;
  for (double v : numbers) x.Number(0, c++, v);
  c = 0;
  for (lxw_format* f : {fixed, grouped, money, exponent, whole, centred})
    for (double v : {0.0, 1234.5678, -0.004, 1.7e38}) x.Number(1, c++, v, f);
  x.Text(2, 0, "hello");
  x.Text(2, 1, "=not a formula");
  x.Text(2, 2, "12.5");
  x.Text(2, 3, std::string(300, 'x'));
  x.Text(2, 4, "gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
  x.Text(2, 5, "@sum(a1.b1)");
  x.Text(2, 6, "  spaced  ", centred);
  x.Bool(2, 7, true);
  x.Bool(2, 8, false);
  x.Number(3, 0, 46085, date);
  x.Number(3, 1, 0.4375, time);
  x.Number(3, 2, 46085.75, stamp);
  x.Number(3, 3, 1, date);
  x.Number(3, 4, 0.999994, time);
  x.Formula(4, 0, "=A1*2", 0);
  x.Formula(4, 1, "=C1+D1", 0);
  x.Formula(4, 2, "=SUM(A2:D2)", 1234.5678 - 0.004 + 1.7e38, grouped);
  x.Formula(4, 3, "=(C1+C2)/2-1", 0, fixed);
  x.Formula(4, 4, "=DATE(2026,3,4)", 46085, date);
  x.Formula(4, 5, "=E1>2", 0);         // outside the grid's language
  x.Formula(4, 6, "=2^0.5", 1.4142135623730951);  // the grid's power computes otherwise
  x.Formula(4, 7, "=A5*3", 5);         // a cached value the grid does not compute
  x.Formula(4, 8, "=A2/0", 0);
  x.Close();
}

// Enough cells for the load to share its work among threads: numbers in four formats,
// a text in every seventh cell, a formula on the cell to its left in every eleventh.
void WriteLargeSheet(TWrittenXlsx& x) {
  lxw_format* formats[] = {nullptr, x.Format("0.00"), x.Format("#,##0.000"), x.Format("0.0E+00")};
  for (int r = 0; r < 420; ++r)
    for (int c = 0; c < 400; ++c) {
      const int k = r * 400 + c;
      if (k % 7 == 3) {
        x.Text(r, c, "t" + std::to_string(k));
      } else if (k % 11 == 5 && c > 0) {
        const std::string formula = "=" + std::string(1, char('A' + (c - 1) % 26)) + std::to_string(r + 1) + "*2";
        if (c - 1 < 26) x.Formula(r, c, formula.c_str(), 0);
        else x.Number(r, c, -k);
      } else {
        x.Number(r, c, (k % 13 == 0 ? 0.0 : k * 1.37 - 50000), formats[k % 4]);
      }
    }
  x.Close();
}

// A sheet loaded as the loader writes the records, and as entering each cell through
// the grid's operations does: every field, the report and a failure come out the same.
TEST_F(PackedFile, WritesTheRecordsThatEnteringEachCellGives) {
  const std::pair<const char*, void (*)(TWrittenXlsx&)> sheets[] = {{"mixed.xlsx", WriteMixedSheet},
                                                                     {"large.xlsx", WriteLargeSheet}};
  for (const auto& [file, write] : sheets) {
    SCOPED_TRACE(file);
    {
      TWrittenXlsx x(Path(file));
      write(x);
    }
    TCalcora* mine = Other();
    TCalcora* entered = Other();
    const auto load = [&](TCalcora& g) {
      try {
        const TFileReport report = g.LoadFromFile(Path(file));
        return std::to_string(report.FormulasAsValues) + "/" + std::to_string(report.TextsCut) + " " + report.Notes;
      } catch (const EFileError& e) {
        return std::string("failed: ") + e.what();
      }
    };
    const std::string written = load(*mine);
    const TEnteredOneByOne oneByOne;
    EXPECT_EQ(written, load(*entered));
    ExpectSameSheet(*mine, *entered);
    // What the sheet holds reached the grid (not two equal failures).
    EXPECT_GT(mine->ColCount(), 20);
    EXPECT_FALSE(mine->Cell(2, 1)->Formula.empty());
    delete mine;
    delete entered;
  }
}

// The same for the mixed sheet as LibreOffice's ODS, whose dates and times come as
// such and whose formulas are in its own notation.
TEST_F(PackedFile, WritesTheRecordsThatEnteringEachCellGivesFromOds) {
  CALCORA_NEED_SOFFICE();
  {
    TWrittenXlsx x(Path("mixed.xlsx"));
    WriteMixedSheet(x);
  }
  const QString ods = Convert(Path("mixed.xlsx"), "ods", "ods", dir.path());
  ASSERT_FALSE(ods.isEmpty());
  TCalcora* entered = Other();
  const TFileReport mine = grid->LoadFromFile(ods);
  const TFileReport theirs = [&] {
    const TEnteredOneByOne oneByOne;
    return entered->LoadFromFile(ods);
  }();
  EXPECT_EQ(mine.Notes, theirs.Notes);
  ExpectSameSheet(*grid, *entered);
  EXPECT_EQ(grid->Cell(1, 5)->Formula, "=a1*2");
  EXPECT_EQ(grid->GetCellType(1, 4), ctdate);
}

TEST_F(PackedFile, ANumberBeyondTheRealRangeFailsTheLoadAsEnteringItDoes) {
  {
    TWrittenXlsx x(Path("huge.xlsx"));
    x.Number(0, 0, 7);
    x.Number(0, 1, 1e300);
  }
  grid->SetCellText(1, 1, "kept");
  TCalcora* other = Other();
  other->SetCellText(1, 1, "kept");
  std::string messages[2];
  for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
    std::optional<TEnteredOneByOne> entering;
    if (oneByOne) entering.emplace();
    TCalcora& g = oneByOne ? *other : *grid;
    const QByteArray before = SheetBytes(g);
    try {
      g.LoadFromFile(Path("huge.xlsx"));
    } catch (const EFileError& e) {
      messages[oneByOne] = e.what();
    }
    EXPECT_EQ(SheetBytes(g), before);
  }
  EXPECT_FALSE(messages[0].empty());
  EXPECT_EQ(messages[0], messages[1]);
}

// The formulas are computed once every value is in: one reading a number to its
// right or below reads that number, and keeps its formula.
TEST_F(PackedFile, AFormulaReadingACellAfterItKeepsItsFormula) {
  {
    TWrittenXlsx x(Path("ahead.xlsx"));
    x.Formula(0, 0, "=B1*2", 6);
    x.Number(0, 1, 3);
    x.Formula(1, 0, "=A3+1", 11);
    x.Number(2, 0, 10);
  }
  const TFileReport report = grid->LoadFromFile(Path("ahead.xlsx"));
  EXPECT_EQ(report.FormulasAsValues, 0) << report.Notes;
  EXPECT_EQ(grid->Cell(1, 1)->Formula, "=b1*2");
  EXPECT_EQ(grid->Cells(1, 1), "6");
  EXPECT_EQ(grid->Cell(1, 2)->Formula, "=a3+1");
  EXPECT_EQ(grid->Cells(1, 2), "11");
}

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
