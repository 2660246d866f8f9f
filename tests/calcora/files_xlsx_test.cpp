// XLSX: formulas translated where the spreadsheet computes the same, else written as
// their values and counted; a sheet of every format, type, control and translated
// formula saved by us and converted by LibreOffice shows what the grid shows.
#include <QWidget>

#include <cmath>

#include "calcora/files_peer.h"
#include "calcora/files_support.h"
#include "calcora/grid/sheet_file_p.h"
#include "qt_test_support.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {
namespace {

using sheet_file::FromSpreadsheetFormula;
using sheet_file::ToSpreadsheetFormula;

// One entry and the answer expected of ToSpreadsheetFormula. `shown` is passed along as the result
// the translation has to reproduce, so the same entry can be accepted with one value and refused
// with another.
struct OutCase {
  const char* entry;
  double shown;              // what the grid computed
  const char* spreadsheet;   // nullptr: no counterpart
};

// An accepted entry loses its leading "=" or "@", gets upper-case names, and has its implied
// products written out, as in 2(3) to 2*(3). A comparison is wrapped in IF because the grid's
// answer is the number 1 or 0. "=a1*2" stands in the table twice: with 4 shown it goes out, with 5
// it is refused, as 2*2 misses 5 by more than the tolerance.
TEST(SpreadsheetFormulas, GoOutOnlyWhereTheyComputeTheSame) {
  // a1 = 2, b1 = 3, a2 empty, b2 a text.
  const sheet_file::TCellNumber cells = [](Longint c, Longint r) -> std::optional<double> {
    // Indices here start at zero, so a1 is (0, 0), unlike the grid, where it is (1, 1). An empty
    // cell answers 0.0 and a text answers nullopt, which is what tells a2 from b2.
    if (r == 0) return c == 0 ? 2.0 : c == 1 ? 3.0 : 0.0;
    if (r == 1 && c == 1) return std::nullopt;
    return 0.0;
  };
  const OutCase cases[] = {
      {"=a1*2", 4, "A1*2"},
      {"=(a1+b1)/2-1", 1.5, "(A1+B1)/2-1"},
      {"a1+b1*2", 8, "A1+B1*2"},  // no "=": an expression all the same
      {"=2^3", 8, "2^3"},
      {"=2(3)", 6, "2*(3)"},
      {"=(a1)(b1)", 6, "(A1)*(B1)"},
      {"=1.5e2+.5", 150.5, "1.5e2+0.5"},
      {"=a1>b1", 0, "IF(A1>B1,1,0)"},
      {"=a2+1", 1, "A2+1"},
      {"@sum(a1.b1)", 5, "SUM(A1:B1)"},
      {"@SUM(a1.c1)", 5, "SUM(A1:C1)"},
      {"=5%", 0.05, nullptr},
      {"=3!", 6, nullptr},
      {"=2^0.5", 1, nullptr},       // the grid's integer power computes otherwise
      {"=b2*2", 0, nullptr},        // a text read as a number
      {"=1/0", 0, nullptr},
      {"=sin(1)", 0.84, nullptr},
      {"=a1*2", 5, nullptr},        // a result the spreadsheet would not give
  };
  for (const OutCase& c : cases) {
    const std::optional<std::string> out = ToSpreadsheetFormula(c.entry, cells, c.shown, 1e-9);
    if (c.spreadsheet) {
      // The fallback text lets a missing translation fail with a readable message instead of
      // reading an empty optional.
      EXPECT_EQ(out.value_or("(none)"), c.spreadsheet) << c.entry;
    } else {
      // The message is built only when the expectation fails, and `out` holds a value then, so
      // reading it is valid.
      EXPECT_FALSE(out) << c.entry << " became " << *out;
    }
  }
}

// Accepted formulas lose their $ signs, turn to lower case and change A1:A10 into a1.a10. DATE has
// its arguments reordered from year, month, day to month, day, year: DATE(2026,3,4) gives
// @date(3,4,2026). SUM is taken as a whole formula but not as part of a larger expression.
TEST(SpreadsheetFormulas, ComeInWhereTheGridSaysTheSame) {
  const std::pair<const char*, const char*> cases[] = {
      {"A1*2", "=a1*2"},
      {"=$A$1+B2/(C3-1)", "=a1+b2/(c3-1)"},
      {"SUM(A1:A10)", "@sum(a1.a10)"},
      {"DATE(2026,3,4)", "@date(3,4,2026)"},
      {"TIME(10,30,0)", "@time(10,30,0)"},
      {"A1>2", nullptr},
      {"AVERAGE(A1:A3)", nullptr},
      {"SUM(A1:A3)*2", nullptr},
      {"A1&\"x\"", nullptr},
      {"Sheet2!A1", nullptr},
  };
  for (const auto& [in, out] : cases) {
    const std::optional<std::string> got = FromSpreadsheetFormula(in);
    if (out) EXPECT_EQ(got.value_or("(none)"), out) << in;
    else EXPECT_FALSE(got) << in << " became " << *got;
  }
}

// A grid in a shown window plus a temporary directory for the saved and converted files. The form
// is the grid's parent and deletes it, so `grid` must not be deleted separately. Settings are
// shared between tests and are therefore reset both before and after each one.
class XlsxFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    ASSERT_TRUE(dir.isValid());
    form.resize(900, 500);
    grid = new TCalcora(&form);
    grid->setGeometry(0, 0, 880, 480);
    // Column 0 and row 0 are headings, leaving 6 columns by 5 rows, or 30 cells. The LibreOffice
    // comparison expects exactly that count, and the grid that reads the ODS back is given the
    // same size.
    grid->SetColCount(7);
    grid->SetRowCount(6);
    form.show();
    grid->HandleNeeded();
  }
  void TearDown() override { ResetSettings(); }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Every format, type and control, formulas that translate and three that do not.
  void Fill() {
    TCalcora& g = *grid;
    g.SetCellFormat(1, 1, ffCurrency, 2);
    g.SetCellText(1, 1, "12.5");
    // Names count from the first cell after the headings, so a1 is (1, 1). With 12.5 there, this
    // cell gives 25, the sum beside it 37.5, and (a1+b1)/2-1 gives 17.75.
    g.SetCellText(2, 1, "=a1*2");
    g.SetCellText(3, 1, "@sum(a1.b1)");
    g.SetCellText(4, 1, "=(a1+b1)/2-1");
    g.SetCellText(5, 1, "=2^3");
    g.SetCellText(6, 1, "=a1>b1");
    // This entry and the next two are the ones with no translation. Another such formula would
    // change the expected count of 3, and the report's notes are searched for this cell, (1, 2).
    g.SetCellText(1, 2, "=10%3");
    g.SetCellText(2, 2, "=3!");
    g.SetCellText(3, 2, "=2^0.5");
    g.SetCellFormat(4, 2, ffNumber, 2);
    g.SetCellText(4, 2, "1234.5");
    g.SetCellFormat(5, 2, ffExponent, 3);
    g.SetCellText(5, 2, "0.000123");
    g.SetCellFormat(6, 2, ffGeneral, 0);
    g.SetCellText(6, 2, "=1/8");
    g.SetCellType(1, 3, cttext);
    g.SetCellText(1, 3, "hello");
    g.SetCellType(2, 3, ctdate);
    g.SetCellText(2, 3, "@date(3,4,2026)");
    g.SetCellType(3, 3, cttime);
    g.SetCellText(3, 3, "10:30");
    g.MakeCheckBox(4, 3, "Tick", true, "");
    g.MakeComboBox(5, 3, csDropDown, "");
    g.AddComboItem(5, 3, "one");
    g.AddComboItem(5, 3, "two");
    // The control exists only once MakeComboBox has run, so this line has to follow it.
    g.Cell(5, 3)->ComboBox->SetText("two");
    g.MakeSpinEdit(6, 3, 7, "");
    g.SetCellFormat(1, 4, ffFixed, 0);
    g.SetCellText(1, 4, "-3.6");
    g.SetCellText(2, 4, "=a4*-2");
    TFont bold;
    bold.SetStyle(fsBold);
    bold.SetColor(clRed);
    g.SetCellFont(1, 1, bold);
    g.SetRowBrush(4, TBrush{.Color = 0x0080FFFF, .Style = bsSolid});
    g.SetCellAlignment(1, 3, taCenter);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    TBitmap bitmap;
    bitmap.SetImage(picture);
    g.SetStretchBitmap(true);
    g.PutBitMap(3, 4, bitmap);
    g.SetColWidths(2, 100);
    g.HideRow(5);
  }

  QTemporaryDir dir;
  QWidget form;
  TCalcora* grid = nullptr;
};

TEST_F(XlsxFile, CountsTheFormulasWrittenAsValues) {
  Fill();
  const TFileReport report = grid->SaveToFile(Path("sheet.xlsx"));
  EXPECT_EQ(report.FormulasAsValues, 3);
  EXPECT_NE(report.Notes.find("cell (1, 2)"), std::string::npos) << report.Notes;
  QFile file(Path("sheet.xlsx"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // An XLSX file is a ZIP package, and these four bytes open a ZIP archive's first entry.
  EXPECT_TRUE(file.read(4) == QByteArray("PK\x03\x04", 4));
}

// A shown text as a number: the thousands separators and the currency symbol out, a
// parenthesised amount negative.
std::optional<double> AsNumber(const std::string& text) {
  // Stripping as currency also copes with plain numbers, so one call serves all formats:
  // "($1,234.00)" reads as -1234. Empty text and words give nullopt, which sends the caller to a
  // comparison of texts.
  Extended v = 0;
  if (text.empty() || !TryStrToFloat(StripNumberFormat(text, ffCurrency), v)) return std::nullopt;
  return static_cast<double>(v);
}

TEST_F(XlsxFile, LibreOfficeShowsWhatTheGridShows) {
  CALCORA_NEED_SOFFICE();
  Fill();
  grid->SaveToFile(Path("sheet.xlsx"));
  const QString csv = Convert(Path("sheet.xlsx"), CsvFilter, "csv", dir.path());
  ASSERT_FALSE(csv.isEmpty());
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const sheet_file::TTextTable peer = sheet_file::ReadDelimited(file.readAll(), ',', csv);
  int compared = 0;
  for (Longint r = 1; r < grid->RowCount(); ++r)
    for (Longint c = 1; c < grid->ColCount(); ++c) {
      // The headings are not part of the exported table, so grid cell (1, 1) is matched with entry
      // [0][0].
      const auto row = static_cast<std::size_t>(r - 1), col = static_cast<std::size_t>(c - 1);
      // The table may have fewer rows or columns than the grid; a cell beyond its end counts as
      // empty.
      const std::string theirs = row < peer.size() && col < peer[row].size() ? peer[row][col] : "";
      const TCell* cell = grid->Cell(c, r);
      std::string ours = cell->CellValue;
      // For a cell with a control, the control's state replaces the cell value as the text to
      // compare.
      if (cell->CheckBox) ours = cell->CheckBox->Checked() ? "TRUE" : "FALSE";
      if (cell->ComboBox) ours = cell->ComboBox->Text();
      if (cell->SpinEdit) ours = std::to_string(cell->SpinEdit->Value());
      SCOPED_TRACE("cell (" + std::to_string(c) + ", " + std::to_string(r) + "): ours '" + ours +
                   "', LibreOffice's '" + theirs + "'");
      const std::optional<double> a = AsNumber(ours), b = AsNumber(theirs);
      // Dates and times are kept out of the numeric branch even if their texts should parse as
      // numbers.
      if (a && b && cell->CellType != ctdate && cell->CellType != cttime) {
        // The tolerance grows with the value but never drops below about 1e-9: for 12.5 it is
        // roughly 1.25e-8, for 0.000123 about 1e-9.
        EXPECT_NEAR(*a, *b, 1e-9 * std::max(1.0, std::fabs(*a)) + 1e-12);
      } else if (cell->CellType == cttime) {
        EXPECT_EQ(theirs, "10:30");
      } else {
        EXPECT_EQ(theirs, ours);
      }
      ++compared;
    }
  // Guards against loops that ran short, which would otherwise pass without comparing anything.
  EXPECT_EQ(compared, 30);
}

TEST_F(XlsxFile, LibreOfficesOdsOfItReadsBack) {
  CALCORA_NEED_SOFFICE();
  Fill();
  grid->SaveToFile(Path("sheet.xlsx"));
  const QString ods = Convert(Path("sheet.xlsx"), "ods", "ods", dir.path());
  ASSERT_FALSE(ods.isEmpty());
  QWidget other;
  // Owned by `other`, which deletes it at the end of the test.
  auto* back = new TCalcora(&other);
  back->SetColCount(7);
  back->SetRowCount(6);
  other.show();
  back->HandleNeeded();
  back->LoadFromFile(ods);
  // The translated formulas come back as the grid's own.
  EXPECT_EQ(back->Cell(2, 1)->Formula, "=a1*2");
  EXPECT_EQ(back->Cell(3, 1)->Formula, "@sum(a1.b1)");
  EXPECT_EQ(back->Cell(4, 1)->Formula, "=(a1+b1)/2-1");
  EXPECT_EQ(back->Cell(1, 3)->CellValue, "hello");
  EXPECT_EQ(back->GetCellType(2, 3), ctdate);
  EXPECT_EQ(back->Cell(2, 3)->CellValue, "3/4/2026");
  // Cells compared by number. (2, 2) and (3, 2) went out as values, so their results are checked
  // here but not their formulas.
  for (const auto& [c, r] : std::vector<std::pair<Longint, Longint>>{
           {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {1, 4}, {2, 4}}) {
    const std::optional<double> ours = AsNumber(grid->Cell(c, r)->CellValue);
    const std::optional<double> theirs = AsNumber(back->Cell(c, r)->CellValue);
    // Has to be fatal: the next line reads both optionals.
    ASSERT_TRUE(ours && theirs) << c << "," << r << ": " << grid->Cell(c, r)->CellValue << " / "
                                << back->Cell(c, r)->CellValue;
    EXPECT_NEAR(*ours, *theirs, 1e-9 * std::max(1.0, std::fabs(*ours))) << c << "," << r;
  }
}

}  // namespace
}  // namespace calcora::testing
