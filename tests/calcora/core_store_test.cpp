// The grid's frame and cell store: settings after construction, the published
// properties, records built at window creation, lookups, the cell type, design mode,
// window recreation and records following moved rows and columns.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QTest>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core_support.h"
#include "qt_test_support.h"
#include "calcora/grid/grid_p.h"
#include "calcora/runtime/errors.h"

namespace calcora {
namespace {

using testing::MakeGrid;

// The grid's inner working lives behind one pointer: a grid is the base grid, its twelve
// events and that pointer, whatever the private part holds.
static_assert(sizeof(TCalcora) ==
              sizeof(TStringGrid) + 12 * sizeof(std::function<void()>) + sizeof(void*));

TEST(GridFrame, ConstructionSettingsAndPublishedProperties) {
  TCalcora grid;
  EXPECT_TRUE(grid.DefaultNaming());
  EXPECT_EQ(grid.ObjectAlignment(), alfill);
  EXPECT_EQ(grid.Showoptions(), ssformulas);
  EXPECT_FALSE(grid.ShowZeros());
  EXPECT_EQ(grid.CalcOrder(), coRows);
  EXPECT_FALSE(grid.CalcOnChange());
  EXPECT_EQ(grid.DefaultCellformat(), ffNumber);
  EXPECT_EQ(grid.DefaultCellType(), ctformula);
  EXPECT_EQ(grid.Decimals(), 2);
  EXPECT_FALSE(grid.StretchBitmap());
  EXPECT_EQ(grid.DefaultCellAlignment(), taLeftJustify);
  EXPECT_EQ(grid.Version(), "3.1");
  EXPECT_TRUE(grid.CellsPending());
  EXPECT_EQ(grid.CellCount(), 5 * 5) << "the store covers the grid from construction on";
  EXPECT_EQ(grid.SavedFont(), nullptr);
  EXPECT_EQ(grid.SavedBrush(), nullptr);
  EXPECT_EQ(grid.SavedPen(), nullptr);
  EXPECT_FALSE(grid.OnCellEnter || grid.OnRowExit || grid.OnCellTypeViol || grid.OnButtonClick);

  // A form description stores the settings by name, the enumerations by their keys.
  struct EnumProperty {
    const char* name;
    const char* key;
  };
  for (const EnumProperty& p : {EnumProperty{.name = "ObjectAlignment", .key = "alfill"},
                                EnumProperty{.name = "Showoptions", .key = "ssformulas"},
                                EnumProperty{.name = "CalcOrder", .key = "coRows"},
                                EnumProperty{.name = "DefaultCellformat", .key = "ffNumber"},
                                EnumProperty{.name = "DefaultCellType", .key = "ctformula"},
                                EnumProperty{.name = "DefaultCellAlignment", .key = "taLeftJustify"}}) {
    SCOPED_TRACE(p.name);
    const QMetaObject* meta = grid.metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(p.name));
    ASSERT_TRUE(property.isValid());
    ASSERT_TRUE(property.isEnumType());
    EXPECT_STREQ(property.enumerator().valueToKey(property.read(&grid).toInt()), p.key);
  }
  ASSERT_TRUE(grid.setProperty("DefaultCellformat", QStringLiteral("ffCurrency")));
  EXPECT_EQ(grid.DefaultCellformat(), ffCurrency);
  ASSERT_TRUE(grid.setProperty("Decimals", 4));
  EXPECT_EQ(grid.Decimals(), 4);
  EXPECT_EQ(grid.property("ShowZeros").toBool(), false);
}

TEST(GridFrame, VersionAlwaysReadsThreeOne) {
  TCalcora grid;
  grid.SetVersion("9.9");
  EXPECT_EQ(grid.Version(), "3.1");
  EXPECT_TRUE(grid.setProperty("Version", QStringLiteral("2.0")));
  EXPECT_EQ(grid.property("Version").toString(), QStringLiteral("3.1"));
  EXPECT_EQ(grid.Version(), "3.1");
}

// Filling a grid before it is shown (in a main window's constructor) is kept: every
// operation acts at once, sizes set meanwhile included, and the cells left untouched
// get the settings in force when the window is first created.
TEST(GridFrame, BeforeTheWindowExistsCellOperationsTakeEffect) {
  TCalcora grid;
  TFont bold;
  bold.SetStyle(fsBold);
  TBrush red;
  red.Color = clRed;
  grid.SetCellType(1, 1, cttext);
  EXPECT_EQ(grid.GetCellType(1, 1), cttext);
  EXPECT_EQ(grid.GetCellType(2, 2), ctformula);
  grid.LockCell(1, 1);
  grid.SetCellFont(1, 1, bold);
  grid.SetCellBrush(1, 1, red);
  grid.SetCellAlignment(1, 1, taCenter);
  grid.SetCellFormat(1, 1, ffCurrency, 4);
  grid.SetRowBrush(1, red);
  grid.LockRow(2);
  grid.SetColCount(7);
  grid.SetRowCount(9);
  grid.SetCellText(5, 7, "=2*21");
  EXPECT_EQ(grid.Cells(5, 7), "42.00");
  ASSERT_EQ(grid.CellCount(), 63);
  grid.SetDefaultCellType(ctdate);  // before the window: the untouched cells take it
  grid.HandleNeeded();
  EXPECT_FALSE(grid.CellsPending());
  ASSERT_EQ(grid.CellCount(), 63);
  const TCell* cell = grid.Cell(1, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->CellType, cttext);
  EXPECT_TRUE(cell->Locked);
  EXPECT_EQ(cell->Font, bold);
  EXPECT_EQ(cell->Alignment, taCenter);
  EXPECT_EQ(cell->Format, ffCurrency);
  EXPECT_EQ(cell->Decimals, 4);
  EXPECT_EQ(cell->Brush.Color, clRed);
  EXPECT_EQ(grid.Cell(3, 1)->Brush.Color, clRed);
  EXPECT_EQ(grid.Cell(0, 1)->Brush.Color, grid.FixedColor()) << "the row brush skips the header";
  EXPECT_TRUE(grid.Cell(4, 2)->Locked);
  EXPECT_FALSE(grid.Cell(5, 2)->Locked) << "column 5 came after the lock";
  EXPECT_EQ(grid.Cell(5, 7)->Formula, "=2*21");
  EXPECT_EQ(grid.Cells(5, 7), "42.00");
  EXPECT_EQ(grid.GetCellType(4, 4), ctdate);
  grid.SetDefaultCellType(cttext);  // after it: no cell changes
  EXPECT_EQ(grid.GetCellType(4, 5), ctdate);
  EXPECT_EQ(grid.StoreFault(), "");
}

TEST(CellStore, BuildsOneRecordPerCellWithTheGridDefaults) {
  auto grid = MakeGrid(20, 50);
  ASSERT_EQ(grid->CellCount(), 1000);
  EXPECT_FALSE(grid->CellsPending());
  const TBrush canvasBrush = *grid->SavedBrush();
  const TFont gridFont = grid->Font();
  for (Longint index = 0; index < 1000; ++index) {
    const Longint c = index % 20, r = index / 20;
    const TCell* cell = grid->Cell(c, r);
    ASSERT_NE(cell, nullptr);
    SCOPED_TRACE(index);
    EXPECT_EQ(grid->CellIndex(c, r), index);
    EXPECT_EQ(cell->Col, c);
    EXPECT_EQ(cell->Row, r);
    const bool fixed = index < 20 || index % 20 == 0;
    EXPECT_EQ(cell->Brush.Color, fixed ? grid->FixedColor() : canvasBrush.Color);
    EXPECT_EQ(cell->Brush.Style, canvasBrush.Style);
    EXPECT_EQ(cell->Font, gridFont);
    EXPECT_EQ(cell->CellType, ctformula);
    EXPECT_EQ(cell->Format, ffNumber);
    EXPECT_EQ(cell->Decimals, 2);
    EXPECT_EQ(cell->Alignment, taLeftJustify);
    EXPECT_EQ(cell->BorderSides.Bits(), 32);
    EXPECT_EQ(cell->BorderWidth, 0);
    EXPECT_EQ(cell->BorderColor, 0u);
    EXPECT_EQ(cell->BorderStyle, psClear);
    EXPECT_FALSE(cell->Locked || cell->Modified);
    EXPECT_TRUE(cell->Formula.empty() && cell->CellValue.empty());
    EXPECT_EQ(cell->ObjectAlignment, alcenter);
    EXPECT_FALSE(cell->Bitmap || cell->CheckBox || cell->ComboBox || cell->Button ||
                 cell->SpinEdit);
  }
  EXPECT_NE(canvasBrush.Color, grid->FixedColor());
}

// The one-byte fields of a record sit in the room Font and Brush leave at their ends:
// every way of writing those two must leave them alone.
TEST(CellStore, AFontOrBrushWrittenIntoARecordLeavesTheFieldsBesideIt) {
  TFont font;
  font.SetColor(clRed);
  font.SetHeight(-30);
  font.SetStyle(fsBold | fsItalic);
  TBrush brush;
  brush.Color = clBlue;
  brush.Style = bsCross;
  const std::function<void(TCell&)> writes[] = {
      [&](TCell& cell) { cell.Font = font; cell.Brush = brush; },
      [&](TCell& cell) {
        TFont& f = cell.Font;
        TBrush& b = cell.Brush;
        f = font;
        b = brush;
      },
      [&](TCell& cell) { cell.Font.Assign(font); cell.Brush.Assign(brush); },
      [&](TCell& cell) {
        TCell other;
        other.Font = font;
        other.Brush = brush;
        std::swap(cell.Font, other.Font);
        std::swap(cell.Brush, other.Brush);
      },
  };
  for (std::size_t i = 0; i < std::size(writes); ++i) {
    TCell cell;
    cell.CellType = cttime;
    cell.Modified = true;
    cell.BorderSides = {bdLeft, bdBottom};
    cell.BorderStyle = psDashDot;
    cell.Alignment = taCenter;
    cell.Locked = true;
    cell.Col = 7;
    writes[i](cell);
    SCOPED_TRACE(i);
    EXPECT_EQ(cell.Font, font);
    EXPECT_EQ(cell.Brush, brush);
    EXPECT_EQ(cell.CellType, cttime);
    EXPECT_TRUE(cell.Modified);
    EXPECT_EQ(cell.BorderSides, (TBorderSides{bdLeft, bdBottom}));
    EXPECT_EQ(cell.BorderStyle, psDashDot);
    EXPECT_EQ(cell.Alignment, taCenter);
    EXPECT_TRUE(cell.Locked);
    EXPECT_EQ(cell.Col, 7);
  }
}

TEST(CellStore, SettingsSeedTheRecordsWhenTheyAreBuiltOnly) {
  TCalcora grid;
  grid.SetColCount(4);
  grid.SetRowCount(4);
  grid.SetDefaultCellType(cttext);
  grid.SetDefaultCellformat(ffFixed);
  grid.SetDecimals(5);
  grid.SetDefaultCellAlignment(taRightJustify);
  grid.HandleNeeded();
  const TCell* cell = grid.Cell(2, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->CellType, cttext);
  EXPECT_EQ(cell->Format, ffFixed);
  EXPECT_EQ(cell->Decimals, 5);
  EXPECT_EQ(cell->Alignment, taRightJustify);

  grid.SetDefaultCellType(ctdate);
  grid.SetDecimals(0);
  EXPECT_EQ(grid.GetCellType(2, 2), cttext);
  EXPECT_EQ(cell->Decimals, 5);
}

TEST(CellStore, LookupsOutsideTheStoreFindNoCell) {
  auto grid = MakeGrid(20, 50);
  struct Probe {
    Longint col, row;
  };
  for (const Probe& p : {Probe{.col = 0, .row = 50}, Probe{.col = -1, .row = 0},
                         Probe{.col = 0, .row = -1}, Probe{.col = 20, .row = 0},
                         Probe{.col = 19, .row = 49 + 1}, Probe{.col = 1 << 30, .row = 1 << 30},
                         Probe{.col = -5, .row = 3}}) {
    SCOPED_TRACE(::testing::PrintToString(p.col) + "," + ::testing::PrintToString(p.row));
    EXPECT_EQ(grid->Cell(p.col, p.row), nullptr);
    EXPECT_EQ(grid->GetCellType(p.col, p.row), ctnone);
    grid->SetCellType(p.col, p.row, cttext);  // does nothing
    grid->LockCell(p.col, p.row);
  }
  // Column 20 of row 0 would be (0, 1) by index arithmetic alone; it is refused.
  EXPECT_EQ(grid->GetCellType(0, 1), ctformula);
  EXPECT_FALSE(grid->Cell(0, 1)->Locked);
  EXPECT_FALSE(grid->Cell(15, 3)->Locked);
  EXPECT_EQ(grid->Cell(19, 49)->Col, 19);
}

TEST(CellStore, TheListHoldsEachRecordAtItsCellIndex) {
  TCalcora unbuilt;
  EXPECT_NE(unbuilt.CellList(0), nullptr);
  EXPECT_EQ(unbuilt.CellList(0), unbuilt.Cell(0, 0));
  auto grid = MakeGrid(20, 50);
  ASSERT_EQ(grid->CellCount(), 1000);
  EXPECT_EQ(grid->CellList(0), grid->Cell(0, 0));
  EXPECT_EQ(grid->CellList(grid->CellIndex(7, 3)), grid->Cell(7, 3));
  EXPECT_EQ(grid->CellList(999), grid->Cell(19, 49));
  for (std::int64_t index : {std::int64_t{-1}, std::int64_t{1000}, std::int64_t{1} << 40})
    EXPECT_EQ(grid->CellList(index), nullptr) << index;
}

TEST(CellStore, IndexIsWideEnoughForEverySheet) {
  TCalcora grid;
  grid.SetColCount(100);
  EXPECT_EQ(grid.CellIndex(5, 30'000'000), std::int64_t{3'000'000'005});
  EXPECT_EQ(grid.CellIndex(99, 1), 199);
}

// A count change to a sheet with more cells than memory holds records for is refused
// with an error naming the cell count, before the first build and after it; the grid
// stays at its size with a record for each cell.
TEST(CellStore, ASheetTooLargeForMemoryIsRefusedAndTheGridKeepsItsSize) {
  const std::int64_t max = TCalcora::MaxCellCount();
  ASSERT_GT(max, 20 * 50);
  struct Case {
    const char* what;
    bool built;
    Longint cols, rows;     // the size asked for
    Longint fromCols = 20;  // from this many columns by 50 rows
  };
  std::vector<Case> cases = {
      {.what = "one cell too many by rows", .built = true, .cols = 20,
       .rows = static_cast<Longint>(max / 20 + 1)},
      {.what = "one row too many before the first build", .built = false, .cols = 20,
       .rows = static_cast<Longint>(max / 20 + 1)},
      {.what = "too many columns", .built = true, .cols = static_cast<Longint>(max / 50 + 1),
       .rows = 50},
  };
  if (max < 1'000'000'000)
    cases.push_back(
        {.what = "100 by 10,000,000", .built = true, .cols = 100, .rows = 10'000'000, .fromCols = 100});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCalcora grid;
    grid.SetColCount(c.fromCols);
    grid.SetRowCount(50);
    if (c.built) grid.HandleNeeded();
    std::string message;
    try {
      grid.SetColCount(c.cols);
      grid.SetRowCount(c.rows);
    } catch (const EOutOfMemory& e) {
      message = e.what();
    }
    EXPECT_NE(message.find("(" + std::to_string(std::int64_t{c.cols} * c.rows) + " cells)"),
              std::string::npos)
        << message;
    EXPECT_EQ(grid.ColCount(), c.fromCols);
    EXPECT_EQ(grid.RowCount(), 50);
    grid.HandleNeeded();
    EXPECT_EQ(grid.CellCount(), c.fromCols * 50);
    grid.SetCellText(c.fromCols - 1, 49, "=2+3");
    EXPECT_EQ(grid.Cells(c.fromCols - 1, 49), "5.00");
    grid.SetRowCount(60);  // a size that fits still changes
    EXPECT_EQ(grid.RowCount(), 60);
  }
}

// Raised where the application's code changes the size, the error reaches the
// application's handler, which shows its message.
TEST(CellStore, ARefusedSizeReachesTheApplicationsHandler) {
  TCalcora grid;
  testing::ShownErrors().clear();
  const Longint rows = static_cast<Longint>(TCalcora::MaxCellCount() / grid.ColCount() + 1);
  QMetaObject::invokeMethod(&grid, [&] { grid.SetRowCount(rows); }, Qt::QueuedConnection);
  QApplication::processEvents();
  ASSERT_EQ(testing::ShownErrors().size(), 1u);
  EXPECT_NE(testing::ShownErrors()[0].find("Not enough memory for a sheet of"), std::string::npos);
  EXPECT_NE(grid.RowCount(), rows);
  testing::ShownErrors().clear();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CALCORA_SANITIZED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define CALCORA_SANITIZED_MEMORY 1
#endif
#endif

// A sheet of a billion cells costs what it holds: a 100 x 10,000,000 grid opens, goes
// to its last row as a user would, takes entries there and sums them, in a process
// allowed 1 GiB more than it uses at the start (a record for each cell would need
// about 150 GB). Run in a child process, whose address space is limited.
TEST(CellStoreDeathTest, AHundredByTenMillionSheetOpensScrollsAndSumsInLittleMemory) {
#ifdef CALCORA_SANITIZED_MEMORY
  GTEST_SKIP() << "a sanitizer's shadow memory needs the whole address space";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto bigSheet = [] {
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::exit(2);
    std::fclose(statm);
    // Threads that start later (Qt's own) would each reserve a malloc arena of 64 MiB
    // of address space, which the limit counts: all share the main one here.
    mallopt(M_ARENA_MAX, 1);
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{1} << 30);
    setrlimit(RLIMIT_AS, &limit);
    constexpr Longint kRows = 10'000'000, last = kRows - 1;
    auto grid = MakeGrid(100, kRows);
    auto fail = [](const char* what) {
      std::fprintf(stderr, "%s\n", what);
      std::exit(1);
    };
    if (grid->CellCount() != 100 * kRows) fail("cell count");
    QTest::keyClick(grid.get(), Qt::Key_End, Qt::ControlModifier);
    if (grid->Row() != last) fail("Ctrl+End did not reach the last row");
    if (grid->viewport()->grab().isNull()) fail("no paint");
    grid->SetCellText(1, last - 1, "5");
    grid->SetCellText(1, last, "7");
    grid->SetCellText(3, last, "=b9999997*2");
    grid->SetCellText(2, last - 2, "@sum(a9999998.a9999999)");  // not in a row it sums
    grid->Recalculate();
    if (grid->Cells(2, last - 2) != "12.00" || grid->Cells(3, last) != "24.00")
      fail(("sums: " + grid->Cells(2, last - 2) + " " + grid->Cells(3, last)).c_str());
    if (grid->GetCellType(50, 500) != ctformula) fail("an untouched cell's type");
    const std::size_t records = TCalcoraPrivate::Of(*grid).CellList.RecordCount();
    if (records > 1000) fail("records were made for untouched cells");
    std::exit(grid->StoreFault().empty() ? 0 : 1);
  };
  EXPECT_EXIT(bigSheet(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(CellStore, SetCellTypeChangesTheTypeOnly) {
  auto grid = MakeGrid(5, 5);
  grid->SetCellText(1, 1, "1234");
  ASSERT_EQ(grid->Cells(1, 1), "1,234.00");
  grid->SetCellType(1, 1, cttext);
  const TCell* cell = grid->Cell(1, 1);
  EXPECT_EQ(grid->GetCellType(1, 1), cttext);
  EXPECT_EQ(grid->Cells(1, 1), "1,234.00");
  EXPECT_EQ(cell->Formula, "1234");
  EXPECT_EQ(cell->CellValue, "1,234.00");
  EXPECT_FALSE(cell->Modified);
}

TEST(GridFrame, ASecondWindowCreationKeepsTheRecordsAndTakesNewCanvasCopies) {
  auto grid = MakeGrid(6, 6);
  TCell* cell = grid->Cell(2, 2);
  cell->Formula = "kept";
  cell->Locked = true;
  const TBrush* firstBrush = grid->SavedBrush();
  ASSERT_NE(firstBrush, nullptr);

  TBrush marked;
  marked.Color = clYellow;
  grid->Canvas().Brush = marked;
  TFont big;
  big.SetHeight(-31);
  grid->Canvas().Font = big;
  grid->RecreateWnd();

  EXPECT_EQ(grid->CellCount(), 36);
  EXPECT_EQ(grid->Cell(2, 2), cell);
  EXPECT_EQ(cell->Formula, "kept");
  EXPECT_TRUE(cell->Locked);
  ASSERT_NE(grid->SavedBrush(), nullptr);
  EXPECT_EQ(grid->SavedBrush()->Color, clYellow);
  EXPECT_EQ(grid->SavedFont()->Height(), -31);
  EXPECT_NE(grid->SavedBrush(), firstBrush);
}

TEST(GridFrame, DesignModeBuildsNoRecordsAndDrawsAsTheBaseGrid) {
  TCalcora grid;
  TStringGrid plain;
  for (TStringGrid* g : {static_cast<TStringGrid*>(&grid), &plain}) {
    g->SetColCount(5);
    g->SetRowCount(5);
    g->SetCells(1, 1, "text");
    g->SetCells(2, 3, "1,234.00");
    g->resize(300, 200);
  }
  grid.SetDesigning(true);
  grid.HandleNeeded();
  plain.HandleNeeded();
  EXPECT_EQ(grid.CellCount(), 0);
  EXPECT_TRUE(grid.CellsPending());
  EXPECT_EQ(grid.GetCellType(1, 1), ctnone);
  EXPECT_EQ(grid.viewport()->grab().toImage(), plain.viewport()->grab().toImage());

  // Left, design mode leaves a grid that behaves as a new one: the next window
  // creation fixes the untouched cells, and a text put in while designing is the
  // record's of its cell like any other (a new sheet empties it).
  grid.SetCells(3, 3, "designed");
  grid.SetDesigning(false);
  grid.RecreateWnd();
  EXPECT_FALSE(grid.CellsPending());
  EXPECT_EQ(grid.CellCount(), 25);
  EXPECT_EQ(grid.GetCellType(3, 3), ctformula);
  grid.MakeNewSheet();
  EXPECT_EQ(grid.Cells(3, 3), "");
  EXPECT_EQ(grid.Cells(1, 1), "");
}

// Records travel with the texts of a moved row or column, over one place or several,
// and each record's Col and Row name its new position.
TEST(CellStore, RecordsFollowMovedRowsAndColumns) {
  auto grid = MakeGrid(6, 8);
  for (Longint r = 0; r < 8; ++r)
    for (Longint c = 0; c < 6; ++c) {
      const std::string tag = std::to_string(c) + ":" + std::to_string(r);
      grid->SetCells(c, r, tag);
      grid->Cell(c, r)->Formula = tag;
    }
  auto expectConsistent = [&] {
    for (Longint r = 0; r < 8; ++r)
      for (Longint c = 0; c < 6; ++c) {
        const TCell* cell = grid->Cell(c, r);
        ASSERT_EQ(cell->Formula, grid->Cells(c, r)) << c << "," << r;
        ASSERT_EQ(cell->Col, c);
        ASSERT_EQ(cell->Row, r);
      }
  };
  grid->MoveRow(3, 4);
  EXPECT_EQ(grid->Cell(2, 4)->Formula, "2:3");
  expectConsistent();
  grid->MoveRow(6, 1);
  EXPECT_EQ(grid->Cell(2, 1)->Formula, "2:6");
  expectConsistent();
  grid->MoveColumn(1, 4);
  EXPECT_EQ(grid->Cell(4, 0)->Formula, "1:0");
  expectConsistent();
  grid->MoveColumn(5, 2);
  expectConsistent();
}


// The README's first example, filled in a main window's constructor (the ordinary Qt
// way) and shown afterwards, gives the grid that its settings, the show and then the
// filling give: every value, format, style and control in place, and the same pixels.
void FillAsTheReadmeDoes(TCalcora& grid) {
  grid.SetCellText(1, 1, "1234");
  grid.SetCellText(1, 2, "=a1*2");
  grid.SetCellFormat(2, 1, ffCurrency, 1);
  grid.SetCellText(2, 1, "=a2/4");
  TFont bold = grid.Font();
  bold.SetStyle(fsBold);
  grid.SetCellFont(1, 2, bold);
  grid.MakeButton(3, 2, "Go", "");
  grid.MakeCheckBox(4, 3, "On", true, "");
}

class ReadmeWindow : public QMainWindow {
 public:
  explicit ReadmeWindow(bool fillFirst) : grid(new TCalcora(this)) {
    setCentralWidget(grid);
    resize(700, 500);
    grid->SetColCount(10);
    grid->SetRowCount(20);
    grid->SetDefaultCellformat(ffFixed);
    if (fillFirst) FillAsTheReadmeDoes(*grid);
  }
  TCalcora* grid;
};

TEST(GridFrame, TheReadmeExampleFilledInAMainWindowsConstructorIsShownWhole) {
  ResetSettings();
  ReadmeWindow before(true);
  before.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
  ReadmeWindow after(false);
  after.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&after));
  FillAsTheReadmeDoes(*after.grid);

  TCalcora& g = *before.grid;
  EXPECT_EQ(g.Cells(1, 1), "1234.00");
  EXPECT_EQ(g.Cells(1, 2), "2468.00");
  EXPECT_EQ(g.Cells(2, 1), "$617.0");
  EXPECT_EQ(g.Cell(1, 2)->Font.Style(), fsBold);
  EXPECT_EQ(g.Cell(5, 5)->Format, ffFixed);
  ASSERT_NE(g.Cell(3, 2)->Button, nullptr);
  ASSERT_NE(g.Cell(4, 3)->CheckBox, nullptr);
  EXPECT_TRUE(g.Cell(3, 2)->Button->isVisible());
  EXPECT_EQ(g.Cell(3, 2)->Button->objectName(), QStringLiteral("Buttoncol3row2"));
  for (Longint r = 0; r < g.RowCount(); ++r)
    for (Longint c = 0; c < g.ColCount(); ++c) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      const TCell* a = g.Cell(c, r);
      const TCell* b = after.grid->Cell(c, r);
      EXPECT_EQ(g.Cells(c, r), after.grid->Cells(c, r));
      EXPECT_EQ(a->Formula, b->Formula);
      EXPECT_EQ(a->CellType, b->CellType);
      EXPECT_EQ(a->Format, b->Format);
      EXPECT_EQ(a->Decimals, b->Decimals);
      EXPECT_EQ(a->Font, b->Font);
      EXPECT_EQ(a->Brush, b->Brush);
    }
  for (auto [c, r] : {std::pair{3, 2}, std::pair{4, 3}}) {
    const QWidget* a = c == 3 ? static_cast<QWidget*>(g.Cell(c, r)->Button) : g.Cell(c, r)->CheckBox;
    const QWidget* b = c == 3 ? static_cast<QWidget*>(after.grid->Cell(c, r)->Button) : after.grid->Cell(c, r)->CheckBox;
    EXPECT_EQ(a->geometry(), b->geometry());
    EXPECT_EQ(a->isVisible(), b->isVisible());
  }
  EXPECT_EQ(testing::Snapshot(g), testing::Snapshot(*after.grid));
}

}  // namespace
}  // namespace calcora
