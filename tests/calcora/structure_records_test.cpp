// Records on demand against the eager way: the same seeded sequences of operations run
// on a grid that makes every record at its first window creation and at each insert
// (the store's eager switch) and on the ordinary grid, which makes a record only when
// a cell needs one. After every step both must agree on every cell's record fields
// (an untouched cell read as its record would be), every shown text, every event
// fired with its arguments, the controls, and the painted pixels of the view.
// Settings change between the steps (defaults, colours, the grid's font, the canvas
// brush, fixed lines), and the first show comes at a random step.
// CALCORA_RECORDS_STEPS sets the steps of each run (default 400), CALCORA_RECORDS_SEEDS
// the number of seeded runs (default 6), CALCORA_RECORDS_SEED the first seed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core_support.h"
#include "calcora/grid/grid_p.h"
#include "calcora/runtime/errors.h"
#include "calcora/ui/controls.h"

namespace calcora {
namespace {

// An unset or empty variable gives the fallback. Anything else goes through strtol in base ten,
// which reads the leading digits and gives 0 when there are none: "12x" is 12, "abc" is 0.
long EnvOr(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

std::string Place(Longint c, Longint r) { return std::to_string(c) + "," + std::to_string(r); }

// One grid with its window and the log of what it fired.
struct TSide {
  // Declared before grid because members are initialised in this order and the grid takes the form
  // as its parent. The form deletes the grid as its child, so grid is a plain pointer that nothing
  // here deletes.
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  TCalcora* grid = new TCalcora(form.get());
  std::vector<std::string> log;

  // The handlers reach the log through this, so a side has to stay at the address where it was
  // built. The test keeps both sides as locals and hands them on by reference.
  explicit TSide(bool eager) {
    // The switch comes before the sizes and every other call on the grid, so that whatever records
    // those calls make are already made the chosen way.
    TCalcoraPrivate::Of(*grid).CellList.SetEager(eager);
    form->resize(520, 360);
    grid->setGeometry(0, 0, 420, 300);
    grid->SetColCount(6);
    grid->SetRowCount(8);
    grid->SetOptions(grid->Options() | goEditing);
    // Each handler takes its own copy of note, which holds nothing but this. The handlers
    // therefore go on working after the constructor's local is gone.
    auto note = [this](std::string line) { log.push_back(std::move(line)); };
    grid->OnCellEnter = [note](Longint oc, Longint orow, Longint nc, Longint nr, bool&) {
      note("CellEnter " + Place(oc, orow) + ">" + Place(nc, nr));
    };
    grid->OnCellExit = [note](Longint oc, Longint orow, Longint nc, Longint nr, bool&) {
      note("CellExit " + Place(oc, orow) + ">" + Place(nc, nr));
    };
    grid->OnRowEnter = [note](Longint o, Longint n, bool&) { note("RowEnter " + Place(o, n)); };
    grid->OnRowExit = [note](Longint o, Longint n, bool&) { note("RowExit " + Place(o, n)); };
    grid->OnColEnter = [note](Longint o, Longint n, bool&) { note("ColEnter " + Place(o, n)); };
    grid->OnColExit = [note](Longint o, Longint n, bool&) { note("ColExit " + Place(o, n)); };
    grid->OnCellEntryError = [note](Longint c, Longint r, Tctype type, const std::string& text,
                                    std::string& replacement) {
      note("EntryError " + Place(c, r) + " " + std::to_string(type) + " " + text);
      // The answer depends on the position alone, so both sides reply alike however often they
      // ask: (1,2) sums to 3 and gets "err", (1,1) leaves the replacement as the grid passed it.
      if ((c + r) % 3 == 0) replacement = "err";
    };
    grid->OnCellTypeViol = [note](Longint c, Longint r, Tctype type, Tctype entry, const std::string& text,
                                  std::string& replacement, bool& change) {
      note("TypeViol " + Place(c, r) + " " + std::to_string(type) + ">" + std::to_string(entry) + " " + text);
      // Even sums accept the change of type and odd ones refuse it: (1,1) is accepted, (1,2) is
      // refused and shows "no".
      change = (c + r) % 2 == 0;
      if (!change) replacement = "no";
    };
    grid->OnButtonClick = [note](Longint c, Longint r, const std::string& n, const std::string& t) {
      note("Button " + Place(c, r) + " " + n + " " + t);
    };
    grid->OnCheckClick = [note](Longint c, Longint r, const std::string& n, bool v) {
      note("Check " + Place(c, r) + " " + n + " " + std::to_string(v));
    };
    grid->OnComboChange = [note](Longint c, Longint r, const std::string& n, const std::string& t) {
      note("Combo " + Place(c, r) + " " + n + " " + t);
    };
    grid->OnSpinChange = [note](Longint c, Longint r, const std::string& n, Longint v) {
      note("Spin " + Place(c, r) + " " + n + " " + std::to_string(v));
    };
  }
};

// A record's fields, as text (nullptr: none).
std::string Fields(const TCell* x) {
  if (!x) return "none";
  // The controls are written as present or absent, since their addresses differ between the two
  // grids. What they look like is added by ControlState.
  auto has = [](const void* p) { return p ? "1" : "0"; };
  return std::to_string(x->CellType) + " " + std::to_string(x->Modified) + " [" + x->Formula + "] [" +
         x->CellValue + "] " + std::to_string(x->BorderSides.Bits()) + " " + std::to_string(x->BorderColor) + " " +
         std::to_string(x->BorderWidth) + " " + std::to_string(x->BorderStyle) + " " + Place(x->Col, x->Row) +
         " brush " + std::to_string(x->Brush.Color) + "/" + std::to_string(x->Brush.Style) + " " +
         std::to_string(x->Alignment) + " font " + x->Font.Name() + "/" + std::to_string(x->Font.Height()) + "/" +
         std::to_string(x->Font.Color()) + "/" + std::to_string(x->Font.Style()) + " " + std::to_string(x->Locked) +
         " " + std::to_string(x->Format) + " " + std::to_string(x->Decimals) + " bitmap " +
         (x->Bitmap ? std::to_string(x->Bitmap->Width()) + "x" + std::to_string(x->Bitmap->Height()) : "-") +
         " controls " + has(x->CheckBox) + has(x->ComboBox) + has(x->Button) + has(x->SpinEdit) + " " +
         std::to_string(x->ObjectAlignment);
}

// The position is relative to the parent widget, so it does not depend on where the window stands
// on the screen. Qt counts a widget as visible only when its ancestors are shown too, so every
// control reads "hidden" until the form is shown.
std::string ControlState(const QWidget* w) {
  if (!w) return "-";
  const QRect g = w->geometry();
  return w->objectName().toStdString() + (w->isVisible() ? " shown " : " hidden ") + std::to_string(g.x()) + "," +
         std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" + std::to_string(g.height());
}

// What a side shows after a step: lines to compare one by one, and the view's pixels.
struct TState {
  std::vector<std::string> lines;
  // Stays null while the grid is hidden or its editor is open. Two null images compare equal, so
  // on such steps the lines alone decide.
  QImage pixels;
};

// Takes the side's events out of its log, so it must run exactly once after each step: a second
// call would find none, and a skipped one would put two steps' events together. The eager flag
// only turns on the check that every record was made.
TState Capture(TSide& side, bool eager) {
  TCalcora& g = *side.grid;
  TCalcoraPrivate& d = TCalcoraPrivate::Of(g);
  TState s;
  auto add = [&](std::string line) { s.lines.push_back(std::move(line)); };
  add("counts " + Place(g.ColCount(), g.RowCount()) + " fixed " + Place(g.FixedCols(), g.FixedRows()) +
      " current " + Place(g.Col(), g.Row()) + " editing " + std::to_string(g.EditorMode()));
  add("store " + std::to_string(g.CellCount()) + " pending " + std::to_string(g.CellsPending()) + " check [" +
      g.StoreFault() + "] inner [" + d.CellList.Fault() + "]");
  // The events go in front of the cells. Lines are compared by index, so an event fired on one
  // side only is reported as such, and not as a shifted cell line.
  for (std::string& event : side.log) add("event " + event);
  side.log.clear();
  // The grid's counts and the store's are read separately and the larger is used, so a cell that
  // only one of them knows is still compared. The inStore test below keeps the record checks
  // within the store.
  const Longint cols = std::max(g.ColCount(), d.CellList.ColCount());
  const Longint rows = std::max(g.RowCount(), d.CellList.RowCount());
  for (Longint r = 0; r < rows; ++r)
    for (Longint c = 0; c < cols; ++c) {
      // A fresh scratch for each cell, so that nothing read for one cell can turn up in the line
      // of the next. The pointer is used only within this pass, while scratch lives.
      TCell scratch;
      const TCell* cell = d.ReadRecord(c, r, scratch);
      std::string line = Place(c, r) + " [" + g.Cells(c, r) + "] " + Fields(cell);
      if (cell)
        line += " " + ControlState(cell->Button) + " " + ControlState(cell->CheckBox) + " " +
                ControlState(cell->ComboBox) + " " + ControlState(cell->SpinEdit);
      // The eager grid holds every record of its store once it is built.
      const bool inStore = c < d.CellList.ColCount() && r < d.CellList.RowCount();
      if (eager && !g.CellsPending() && inStore && !d.FindRecord(c, r)) line += " (no record made)";
      // A cell of the store that shows a text has its record (deletes and a new sheet
      // look at records only).
      if (inStore && !g.Cells(c, r).empty() && !d.FindRecord(c, r)) line += " (a text without a record)";
      // The two remarks in brackets are faults in themselves. The test searches for the first in
      // the eager lines and for the second in the ordinary ones, so a step fails even when both
      // sides' lines are the same.
      add(line);
    }
  // An open editor's caret blinks on its own time: the view is compared without one.
  if (g.isVisible() && !g.EditorMode()) s.pixels = testing::Snapshot(g);
  return s;
}

// Plain numbers, a date, a time, formulas with references and ranges, a division by zero, an
// unclosed bracket and the empty text. Picks go by the size of the array, so a new entry needs no
// other change, but it alters what every seed draws.
const char* const kTexts[] = {"12", "-3.5", "=a1*2", "=b2+a1", "@sum(a1.a3)", "@sum(a1.c1)", "abc",
                              "1/2/2020", "10:30", "", "=1/0", "0", "=2*(", "1234567"};
// The "default" step indexes this with v % 5, so it reaches the first five entries and leaves out
// ctobject. SetCellType draws from all six.
constexpr Tctype kTypes[] = {ctnone, ctdate, cttime, ctformula, cttext, ctobject};
// The format steps index this with numbers from 0 to 4 without asking for its size, so it must
// keep at least five entries. The same holds for kColors in the "default" step, and for kAligns
// with 0 to 2.
constexpr TFloatFormat kFormats[] = {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency};
constexpr TAlignment kAligns[] = {taLeftJustify, taRightJustify, taCenter};
constexpr TColor kColors[] = {clRed, clYellow, 0x00336699, clWhite, 0x00aa00aa};

// One step, drawn from rng with the sizes of `g` and applied to each side alike.
struct TStep {
  std::string what;
  // Runs twice, on two different grids and the second time long after it was drawn. It must hold
  // copies of all it needs, take its grid from the argument and draw nothing from rng itself.
  std::function<void(TCalcora&)> apply;
};

// Every call returns a step. A case that does not apply breaks out of the switch and ends at the
// Recalculate below it, as does the draw of 23, which has no case. The sizes come from the eager
// grid as the earlier steps left it, so a step can be drawn only after the one before it was
// applied.
TStep NextStep(std::mt19937& rng, const TCalcora& g, bool shown) {
  // Gives 0 to n - 1, and n must be above zero. The standard fixes the numbers mt19937 yields but
  // not how its distributions use them, so a plain remainder keeps a seed's run the same across
  // standard libraries.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The + 1 lets a position fall one past the end: with 6 columns c runs from 0 to 6, and 6 is
  // outside. The steps thus also try how both grids take positions they do not have.
  const Longint c = pick(g.ColCount() + 1), r = pick(g.RowCount() + 1);
  const std::string at = " " + Place(c, r);
  switch (pick(24)) {
    case 0:
    case 1:
    case 2: {
      const std::string text = kTexts[pick(std::size(kTexts))];
      return {"SetCellText" + at + " " + text, [=](TCalcora& x) { x.SetCellText(c, r, text); }};
    }
    case 3: {
      // Key presses need a shown window, so before the first show this draw becomes a Recalculate.
      if (!shown) break;
      const std::string text = kTexts[pick(std::size(kTexts))];
      const bool down = pick(2);
      return {"type" + at + " " + text, [=](TCalcora& x) {
                // After a refused move the keys would go to whichever cell is still current, so
                // nothing is typed.
                if (!x.MoveCurrent(c, r)) return;
                testing::Press(x, Qt::Key_F2);
                testing::Press(x, Qt::Key_End);
                // A fixed number of presses sends both sides the same keys whatever their editors
                // hold. Twelve is enough for any entry of kTexts, the longest having 11
                // characters.
                for (int i = 0; i < 12; ++i) testing::Press(x, Qt::Key_Backspace);
                testing::Type(x, text);
                testing::Press(x, down ? Qt::Key_Down : Qt::Key_Return);
              }};
    }
    case 4: {
      const Tctype t = kTypes[pick(std::size(kTypes))];
      return {"SetCellType" + at, [=](TCalcora& x) { x.SetCellType(c, r, t); }};
    }
    case 5: {
      TFont f;
      // Heights run from -10 to -17, and the style takes any combination of four bits, 0 to 15.
      f.SetHeight(-10 - pick(8));
      f.SetStyle(static_cast<TFontStyles>(pick(16)));
      const int which = pick(3);
      return {"font" + std::to_string(which) + at, [=](TCalcora& x) {
                if (which == 0) x.SetCellFont(c, r, f);
                if (which == 1) x.SetColFont(c, f);
                if (which == 2) x.SetRowFont(r, f);
              }};
    }
    case 6: {
      TBrush b;
      b.Color = kColors[pick(std::size(kColors))];
      const int which = pick(3);
      return {"brush" + std::to_string(which) + at, [=](TCalcora& x) {
                if (which == 0) x.SetCellBrush(c, r, b);
                if (which == 1) x.SetColBrush(c, b);
                if (which == 2) x.SetRowBrush(r, b);
              }};
    }
    case 7: {
      const TAlignment al = kAligns[pick(3)];
      const TFloatFormat fm = kFormats[pick(5)];
      const auto dec = static_cast<std::int16_t>(pick(4));
      const int which = pick(6);
      return {"align/format" + std::to_string(which) + at, [=](TCalcora& x) {
                if (which == 0) x.SetCellAlignment(c, r, al);
                if (which == 1) x.SetColAlignment(c, al);
                if (which == 2) x.SetRowAlignment(r, al);
                if (which == 3) x.SetCellFormat(c, r, fm, dec);
                if (which == 4) x.SetColFormat(c, fm, dec);
                if (which == 5) x.SetRowFormat(r, fm, dec);
              }};
    }
    case 8: {
      const int which = pick(6);
      const bool hideRow = pick(2);
      return {"lock" + std::to_string(which) + at, [=](TCalcora& x) {
                if (which == 0) x.LockCell(c, r);
                if (which == 1) x.LockCol(c);
                if (which == 2) x.LockRow(r);
                if (which == 3) x.UnlockAllCells();
                if (which == 4) x.UnlockCell(c, r);
                if (which == 5) (hideRow ? x.HideRow(r) : x.HideCol(c));
              }};
    }
    case 9: {
      const int which = pick(8);
      // Nothing checks that the cell exists or has the control to be removed or filled. Both sides
      // only have to answer alike, be it with no effect or with an exception that Apply logs.
      return {"control" + std::to_string(which) + at, [=](TCalcora& x) {
                if (which == 0) x.MakeButton(c, r, "Go", "");
                if (which == 1) x.MakeCheckBox(c, r, "On", true, "");
                if (which == 2) x.MakeComboBox(c, r, csDropDown, "");
                if (which == 3) x.MakeSpinEdit(c, r, 7, "");
                if (which == 4) x.AddComboItem(c, r, "item");
                if (which == 5) x.RemoveButton(c, r);
                if (which == 6) x.RemoveSpinEdit(c, r);
                if (which == 7) x.RemoveCheckBox(c, r);
              }};
    }
    case 10: {
      const bool put = pick(2);
      const int w = 20 + pick(30), h = 10 + pick(20);
      return {(put ? "PutBitMap" : "ClearBitmap") + at, [=](TCalcora& x) {
                if (!put) return x.ClearBitmap(c, r);
                // Built inside the step, so each grid gets an image of its own, 20 to 49 pixels
                // wide and 10 to 29 high.
                QImage image(w, h, QImage::Format_RGB32);
                image.fill(Qt::darkCyan);
                TBitmap bitmap;
                bitmap.SetImage(image);
                x.PutBitMap(c, r, bitmap);
              }};
    }
    case 11:
    case 12: {
      const int which = pick(6);
      // Capture walks every cell after every step, so AddRow and AddCol are held back once rows
      // and columns together pass 24 (they start at 8 + 6 = 14). The "counts" step also brings the
      // sheet back to 3 to 8 columns and 3 to 10 rows.
      if (which >= 4 && g.RowCount() + g.ColCount() > 24) break;
      return {"structure" + std::to_string(which) + at, [=](TCalcora& x) {
                if (which == 0) x.InsertRow(r);
                if (which == 1) x.InsertCol(c);
                if (which == 2) x.DeleteRow(r);
                if (which == 3) x.DeleteCol(c);
                if (which == 4) x.AddRow();
                if (which == 5) x.AddCol();
              }};
    }
    case 13: {
      // Both positions are drawn from the row count, even for a column move, and cut to the last
      // line when applied: with 8 rows and 6 columns a draw of 7 moves column 5.
      const Longint from = pick(g.RowCount()), to = pick(g.RowCount());
      const bool rows = pick(2);
      return {"move" + std::to_string(rows) + " " + Place(from, to), [=](TCalcora& x) {
                if (rows)
                  x.MoveRow(std::min(from, x.RowCount() - 1), std::min(to, x.RowCount() - 1));
                else
                  x.MoveColumn(std::min(from, x.ColCount() - 1), std::min(to, x.ColCount() - 1));
              }};
    }
    case 14:
      // A new sheet empties every text, so only one in four of these draws makes one. That is one
      // step in 96, or about four in a run of 400.
      if (pick(4) == 0) return {"MakeNewSheet", [](TCalcora& x) { x.MakeNewSheet(); }};
      break;
    case 15: {
      const Longint cols = 3 + pick(6), rows = 3 + pick(8);
      return {"counts " + Place(cols, rows), [=](TCalcora& x) {
                x.SetColCount(cols);
                x.SetRowCount(rows);
              }};
    }
    case 16: {
      const int which = pick(7);
      // One number from 0 to 4 serves all seven settings: as an index, as the count of decimals,
      // or as a font height from -11 to -15.
      const int v = pick(5);
      return {"default" + std::to_string(which) + " " + std::to_string(v), [=](TCalcora& x) {
                if (which == 0) x.SetDefaultCellType(kTypes[v % 5]);
                if (which == 1) x.SetDefaultCellformat(kFormats[v]);
                if (which == 2) x.SetDecimals(static_cast<std::int16_t>(v));
                if (which == 3) x.SetDefaultCellAlignment(kAligns[v % 3]);
                if (which == 4) x.SetFixedColor(kColors[v]);
                if (which == 5) x.Canvas().Brush.Color = kColors[v];
                if (which == 6) {
                  // The font is copied, changed and handed back, so that the change reaches the
                  // grid through SetFont.
                  TFont f = x.Font();
                  f.SetHeight(-11 - v);
                  x.SetFont(f);
                }
              }};
    }
    case 17: {
      const int n = pick(3);
      const bool rows = pick(2);
      return {"fixed" + std::to_string(rows) + " " + std::to_string(n), [=](TCalcora& x) {
                if (rows)
                  x.SetFixedRows(n);
                else
                  x.SetFixedCols(n);
              }};
    }
    case 18:
      return {"Recalculate", [](TCalcora& x) { x.Recalculate(); }};
    case 19: {
      const bool formulas = pick(2), onChange = pick(2);
      return {"options", [=](TCalcora& x) {
                x.SetShowoptions(formulas ? ssformulas : ssvalue);
                x.SetCalcOnChange(onChange);
              }};
    }
    case 20:
    case 21:
      if (shown) return {"MoveCurrent" + at, [=](TCalcora& x) { x.MoveCurrent(c, r); }};
      break;
    case 22: {
      // A shown text or a value written apart from the other: a delete's moved cells
      // show their values again, however long ago they were written.
      const std::string text = kTexts[pick(std::size(kTexts))];
      const bool record = pick(2);
      return {(record ? "CellValue" : "SetCells") + at + " " + text, [=](TCalcora& x) {
                if (!record) return x.SetCells(c, r, text);
                // The field is written directly, which leaves the shown text as it was. The
                // position may be one past the end, hence the test for null.
                if (TCell* cell = x.Cell(c, r)) cell->CellValue = text;
              }};
    }
    default:
      break;
  }
  return {"Recalculate", [](TCalcora& x) { x.Recalculate(); }};
}

void Apply(TSide& side, const TStep& step) {
  try {
    step.apply(*side.grid);
  } catch (const std::exception& e) {
    // An exception becomes a line of the log, so it is compared like an event: the other side must
    // raise the same text at the same step, after the same events.
    side.log.push_back(std::string("raised ") + e.what());
  }
  // Posted events (deferred deletes, layout requests such as a scroll bar's) are taken
  // at once, so that both sides are looked at in the same settled state.
  QCoreApplication::sendPostedEvents();
  // The call above passes over objects given to deleteLater outside an event loop; Qt deletes
  // those here only when this event type is asked for by name. Without it, removed controls could
  // live on into the capture.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The steps of one seeded run, drawn while they run on the eager side, then run again
// on the ordinary side alone (each with its window active, as a user's would be),
// compared step by step.
TEST(RecordsOnDemand, TheSameStepsGiveWhatTheEagerRecordsGive) {
  const long steps = EnvOr("CALCORA_RECORDS_STEPS", 400);
  const long seeds = EnvOr("CALCORA_RECORDS_SEEDS", 6);
  const long first = EnvOr("CALCORA_RECORDS_SEED", 1);
  for (long seed = first; seed < first + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    // The show falls in the first third of the run: with 400 steps, somewhere from 0 to 133. It is
    // drawn from the same generator as the steps, so the seed alone fixes it too.
    const long showAt = static_cast<long>(rng() % static_cast<unsigned>(steps / 3 + 1));
    std::vector<TStep> run;
    // Kept outside the block below, because the steps and states must outlive the eager side that
    // produced them.
    std::vector<TState> expected;
    std::size_t eagerRecords = 0;
    auto show = [](TSide& side) {
      side.form->show();
      side.form->activateWindow();
      side.grid->HandleNeeded();
      ASSERT_TRUE(QTest::qWaitForWindowActive(side.form.get()));
    };
    {
      // Called before each side is built, so that both start from the same settings whatever the
      // earlier steps changed.
      ResetSettings();
      // The block ends the eager side, window and all, before the ordinary one is built, so the
      // two never compete for being the active window.
      TSide eager(true);
      for (long i = 0; i < steps; ++i) {
        if (i == showAt) show(eager);
        // Drawn after the show and before the step is applied, so that the sizes and the shown
        // flag are those the step will meet.
        run.push_back(NextStep(rng, *eager.grid, i >= showAt));
        Apply(eager, run.back());
        expected.push_back(Capture(eager, true));
      }
      eagerRecords = TCalcoraPrivate::Of(*eager.grid).CellList.RecordCount();
    }
    ResetSettings();
    TSide lazy(false);
    for (long i = 0; i < steps; ++i) {
      if (i == showAt) show(lazy);
      Apply(lazy, run[static_cast<std::size_t>(i)]);
      const TState got = Capture(lazy, false);
      const TState& want = expected[static_cast<std::size_t>(i)];
      std::string fault;
      // Runs to the longer of the two lists and stops at the first fault. A line that one side
      // lacks reads "(nothing)" and so counts as a difference.
      for (std::size_t k = 0; k < std::max(got.lines.size(), want.lines.size()) && fault.empty(); ++k) {
        const std::string a = k < want.lines.size() ? want.lines[k] : "(nothing)";
        const std::string b = k < got.lines.size() ? got.lines[k] : "(nothing)";
        if (a != b || a.find("(no record made)") != std::string::npos ||
            b.find("(a text without a record)") != std::string::npos)
          fault = "eager: " + a + "\nlazy:  " + b;
      }
      // The pixels are looked at only when all the lines agree, since a differing line tells more
      // about the cause than a differing picture.
      if (fault.empty() && got.pixels != want.pixels) {
        fault = "the views differ";
        // The variable's value is the front part of both file names: "out" gives out_eager.png and
        // out_lazy.png.
        if (const char* dump = std::getenv("CALCORA_RECORDS_DUMP")) {
          want.pixels.save(QString::fromUtf8(dump) + "_eager.png");
          got.pixels.save(QString::fromUtf8(dump) + "_lazy.png");
        }
      }
      if (!fault.empty()) {
        std::string recent;
        // The failing step and up to twelve before it: a fault at step 5 lists steps 0 to 5, one
        // at step 20 lists 8 to 20.
        for (long k = std::max(0L, i - 12); k <= i; ++k) recent += run[static_cast<std::size_t>(k)].what + "\n";
        // FAIL leaves the whole test, so the seeds after a failing one are not run.
        FAIL() << "step " << i << (i >= showAt ? " (shown)" : " (not yet shown)") << ":\n"
               << fault << "\nlast steps:\n" << recent;
      }
    }
    // The point of it all: the ordinary grid made records only where cells needed them.
    EXPECT_LE(TCalcoraPrivate::Of(*lazy.grid).CellList.RecordCount(), eagerRecords);
  }
}

}  // namespace
}  // namespace calcora
