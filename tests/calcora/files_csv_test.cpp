// CSV and TSV: RFC 4180 quoting both ways, UTF-8 with an optional byte order mark,
// each field entered as typed from the first scrollable cell on, and a file that is
// not delimited text refused with the grid unchanged.
#include <QBuffer>
#include <QWidget>

#include "calcora/files_support.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {
namespace {

// Runs the grid's CSV and TSV loading and saving through in-memory buffers. Each test gets a new,
// shown 6 by 6 grid; Load feeds it bytes, Save returns the bytes it writes, and Texts turns the
// cells past the fixed ones into nested string vectors that a test can compare whole. The refusal
// tests catch EFileError instead and compare the sheet's bytes from before and after the load.
// Settings are reset on both sides of each test, because the shown texts being compared depend on
// them.
class DelimitedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    form.resize(600, 400);
    grid = new TCalcora(&form);
    grid->setGeometry(0, 0, 580, 380);
    grid->SetColCount(6);
    grid->SetRowCount(6);
    form.show();
    grid->HandleNeeded();
  }
  void TearDown() override { ResetSettings(); }

  // The format argument decides how the bytes are split, not the name: the tab-separated case is
  // loaded as "in.csv" too. The name matters for errors, where the refusal test looks for it.
  TFileReport Load(const QByteArray& bytes, TFileFormat format = TFileFormat::Csv) {
    QBuffer buffer;
    buffer.setData(bytes);
    return grid->LoadFromFile(buffer, format, "in.csv");
  }
  std::string Save(TFileFormat format, TTextContent content = TTextContent::ShownTexts) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    grid->SaveToFile(buffer, format, {.TextContent = content}, "out.csv");
    return buffer.data().toStdString();
  }
  // The scrollable cells' shown texts, row by row, trailing empty ones left out.
  std::vector<std::vector<std::string>> Texts() const {
    std::vector<std::vector<std::string>> rows;
    for (Longint r = grid->FixedRows(); r < grid->RowCount(); ++r) {
      std::vector<std::string> row;
      for (Longint c = grid->FixedCols(); c < grid->ColCount(); ++c) row.push_back(grid->Cells(c, r));
      while (!row.empty() && row.back().empty()) row.pop_back();
      // Pushed even when empty, so a blank line between filled ones keeps its place: "a,,c", an
      // empty line and ",b" give three rows, the middle one {}.
      rows.push_back(row);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  QWidget form;
  TCalcora* grid = nullptr;
};

using Rows = std::vector<std::vector<std::string>>;

struct ReadCase {
  const char* name;
  QByteArray file;
  TFileFormat format;
  Rows texts;
};

// GoogleTest prints a parameter through this; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class DelimitedRead : public DelimitedFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DelimitedRead, PutsEachFieldInItsCell) {
  Load(GetParam().file, GetParam().format);
  EXPECT_EQ(Texts(), GetParam().texts);
}

// A quote opens a quoted field only at the field's start, so 5" disk stays as written. In the
// tab-separated case a comma is ordinary text, and the byte order mark must not turn up in the
// first cell.
const ReadCase ReadCases[] = {
    {"Plain", "a,b,c\r\nd,e,f\r\n", TFileFormat::Csv, {{"a", "b", "c"}, {"d", "e", "f"}}},
    {"LineFeedsAndNoLastNewline", "a,b\nc", TFileFormat::Csv, {{"a", "b"}, {"c"}}},
    {"QuotedSeparatorQuoteAndNewline", "\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n",
     TFileFormat::Csv, {{"x,y", "say \"hi\"", "two\r\nlines"}}},
    {"EmptyFieldsAndLines", "a,,c\r\n\r\n,b\r\n", TFileFormat::Csv, {{"a", "", "c"}, {}, {"", "b"}}},
    {"ByteOrderMarkAndUtf8", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9,\xE2\x82\xAC", TFileFormat::Csv,
     {{"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}}},
    {"Tabs", "a\tb,c\t\"d\te\"\n", TFileFormat::Tsv, {{"a", "b,c", "d\te"}}},
    {"QuoteInsideAnUnquotedField", "5\" disk,b\n", TFileFormat::Csv, {{"5\" disk", "b"}}},
};

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, DelimitedRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DelimitedFile, FieldsAreEnteredAsTyped) {
  grid->SetCells(2, 0, "header");
  // The second line's first field lands in cell (1, 2), so the type has to be set before the load
  // reads 3/4/2026.
  grid->SetCellType(1, 2, ctdate);
  Load("12.5,=a1*2,@sum(a1.b1)\r\n3/4/2026,text,3/4\r\n");
  // A date typed into a date cell is a date; elsewhere 3/4 is a division.
  EXPECT_EQ(Texts(), (Rows{{"12.50", "25.00", "37.50"}, {"3/4/2026", "text", "0.75"}}));
  EXPECT_EQ(grid->Cell(2, 1)->Formula, "=a1*2");
  EXPECT_EQ(grid->Cells(2, 0), "header");  // the header cells keep their texts
}

TEST_F(DelimitedFile, ALargerFileGrowsTheGrid) {
  QByteArray file;
  // Nine lines of eight fields, after one fixed row and one fixed column, need 10 rows and 9
  // columns.
  for (int r = 0; r < 9; ++r) file += "a,b,c,d,e,f,g,h\n";
  Load(file);
  EXPECT_EQ(grid->ColCount(), 9);
  EXPECT_EQ(grid->RowCount(), 10);
  EXPECT_EQ(grid->Cells(8, 9), "h");
  EXPECT_EQ(grid->Cells(1, 1), "a");
}

TEST_F(DelimitedFile, SavesShownTextsOrEntries) {
  grid->SetCellText(1, 1, "2");
  grid->SetCellText(2, 1, "=a1*3");
  grid->SetCellText(3, 3, " padded");
  // What was saved reads back the same.
  const std::string entries = Save(TFileFormat::Csv, TTextContent::Entries);
  // The sheet is started anew so that the entries compared below come from the loaded bytes.
  grid->MakeNewSheet();
  Load(QByteArray::fromStdString(entries));
  EXPECT_EQ(Save(TFileFormat::Csv, TTextContent::Entries), entries);
  grid->SetCells(1, 2, "a, \"quoted\" text");  // a shown text, no entry
  // Trailing empty cells are not written, but leading ones are: the third line starts with two
  // separators to keep " padded" in column 3. Its leading space is why it is quoted.
  EXPECT_EQ(Save(TFileFormat::Csv),
            "2.00,6.00\r\n\"a, \"\"quoted\"\" text\"\r\n,,\" padded\"\r\n");
  // A cell without an entry falls back to its shown text, so the second line is the same in both
  // modes.
  EXPECT_EQ(Save(TFileFormat::Csv, TTextContent::Entries),
            "2,=a1*3\r\n\"a, \"\"quoted\"\" text\"\r\n,,\" padded\"\r\n");
  EXPECT_EQ(Save(TFileFormat::Tsv),
            "2.00\t6.00\r\n\"a, \"\"quoted\"\" text\"\r\n\t\t\" padded\"\r\n");
}

TEST_F(DelimitedFile, ALongFieldIsCutAndCounted) {
  const TFileReport report = Load("a," + QByteArray(300, 'z') + "\n");
  EXPECT_EQ(report.TextsCut, 1);
  // Lines and fields are counted from 1 in the notes.
  EXPECT_NE(report.Notes.find("line 1 field 2"), std::string::npos) << report.Notes;
  EXPECT_EQ(grid->Cells(2, 1), std::string(255, 'z'));
}

struct BadCase {
  const char* name;
  QByteArray file;
  const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class DelimitedBad : public DelimitedFile, public ::testing::WithParamInterface<BadCase> {};

TEST_P(DelimitedBad, IsRefusedAndTheGridStays) {
  grid->SetCellText(1, 1, "=4*4");
  grid->MakeButton(2, 2, "Press", "Keep");
  // Taken after the formula and the button are in place, so the comparison covers both.
  const QByteArray before = SheetBytes(*grid);
  try {
    Load(GetParam().file);
    FAIL() << "the load succeeded";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot read 'in.csv': "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
  EXPECT_EQ(SheetBytes(*grid), before);
}

const BadCase BadCases[] = {
    {"UnclosedQuote", "a,b\nc,\"open\nd\n", "line 2: a quoted field is not closed"},
    {"TextAfterAClosingQuote", "a\n\"b\"c\n", "line 2: text after a closing quote"},
    {"Latin1", "a\nb\n\xE9t\xE9\n", "line 3 is not UTF-8 text"},
    {"Overlong", "\xC0\xAF", "line 1 is not UTF-8 text"},
    {"NulBytes", QByteArray("a\0b", 3), "NUL bytes"},
    {"PackedFile", QByteArray("PK\x03\x04\x14\x00", 6), "a packed file"},
};

INSTANTIATE_TEST_SUITE_P(Files, DelimitedBad, ::testing::ValuesIn(BadCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace calcora::testing
