// A round trip through LibreOffice itself: a sheet it makes from a CSV file, written as
// HTML and as tab-separated text, pastes into the grid with the values that typing the
// same fields gives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "essentials_support.h"

namespace calcora {
namespace {

using testing::ShownRows;

// The fields of the sheet, row by row: numbers, a text holding the thousands separator,
// quotes, a tab and a line break.
const std::vector<std::vector<std::string>> kSheet = {
    {"1234", "Hello, world", "2.5"},
    {"-7", "say \"hi\"", "x\ty"},
    {"two\nlines", "0.125", "last"},
};

std::string CsvField(const std::string& f) {
  std::string out = "\"";
  for (char ch : f) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

// A grid whose cells take a text entry's type, as a host's type handler may decide.
std::unique_ptr<TCalcora> TextTakingGrid() {
  auto grid = testing::MakeFocusedGrid(6, 6);
  grid->OnCellTypeViol = [](Longint, Longint, Tctype, Tctype, const std::string&, std::string&,
                            bool& change) { change = true; };
  return grid;
}

TEST(LibreOfficeRoundTrip, ItsHtmlAndTextPasteWithTheValuesOfTyping) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "soffice (LibreOffice) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  {
    QFile csv(dir.filePath(QStringLiteral("sheet.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    for (const auto& row : kSheet) {
      std::string line;
      for (const auto& f : row) line += (line.empty() ? "" : ",") + CsvField(f);
      csv.write((line + "\n").c_str());
    }
  }
  auto convert = [&](const QString& filter) {
    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    lo.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                       QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76"),
                       QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                       dir.filePath(QStringLiteral("out")), dir.filePath(QStringLiteral("sheet.csv"))});
    EXPECT_TRUE(lo.waitForFinished(120000)) << "soffice did not finish";
    EXPECT_EQ(lo.exitCode(), 0) << lo.readAllStandardError().toStdString();
  };
  convert(QStringLiteral("html:HTML (StarCalc)"));
  convert(QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76"));
  auto read = [&](const char* name) {
    QFile f(QDir(dir.filePath(QStringLiteral("out"))).filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll()).toStdString();
  };
  const std::string html = read("sheet.html"), text = read("sheet.csv");
  ASSERT_NE(html.find("<table"), std::string::npos);

  auto typed = TextTakingGrid();
  for (std::size_t r = 0; r < kSheet.size(); ++r)
    for (std::size_t c = 0; c < kSheet[r].size(); ++c)
      typed->SetCellText(static_cast<Longint>(c + 2), static_cast<Longint>(r + 2), kSheet[r][c]);
  const auto expected = ShownRows(*typed, 2, 2, 4, 4);
  ASSERT_EQ(expected[0], "1,234.00|Hello, world|2.50");

  for (const auto& [what, clip, clipHtml] :
       {std::tuple{"html", text, html}, std::tuple{"text", text, std::string()}}) {
    auto grid = TextTakingGrid();
    ASSERT_TRUE(grid->MoveCurrent(2, 2));
    testing::PutOnClipboard(clip, clipHtml);
    testing::Keys(*grid, Qt::Key_V, Qt::ControlModifier);
    auto want = expected;
    // HTML folds white space: a tab inside a cell reads as a space there, as a browser
    // shows it.
    if (std::string(what) == "html") want[1] = "-7.00|say \"hi\"|x y";
    EXPECT_EQ(ShownRows(*grid, 2, 2, 4, 4), want) << what;
    EXPECT_EQ(grid->Cells(5, 2), "") << what;  // nothing beyond the sheet's own cells
    EXPECT_TRUE(testing::ShownErrors().empty()) << what;
  }
}

}  // namespace
}  // namespace calcora
