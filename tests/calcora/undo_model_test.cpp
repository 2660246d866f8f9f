// Seeded random runs of the grid's operations against a list of sheet snapshots (the
// whole sheet as the Calcora file keeps it: counts, sizes, settings, texts and every
// cell's record with its controls and bitmap). Each operation that changes the sheet
// must be exactly one step, one that changes nothing no step; undoing all steps gives
// back each earlier snapshot in turn, redoing all each later one; then undo, redo and
// new operations are interleaved against the list.
// CALCORA_UNDO_SEEDS sets the number of seeds (default 6), CALCORA_UNDO_STEPS the
// operations per seed (default 60).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core_support.h"
#include "calcora/grid/grid_p.h"
#include "calcora/grid/sheet_file_p.h"
#include "calcora/ui/controls.h"

namespace calcora {
namespace {

using sheet_file::TSheetImage;

long EnvOr(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The first difference between two snapshots, or empty.
std::string Difference(const TSheetImage& a, const TSheetImage& b) {
  std::ostringstream out;
  if (a.ColCount != b.ColCount || a.RowCount != b.RowCount)
    out << "counts " << a.ColCount << "x" << a.RowCount << " / " << b.ColCount << "x" << b.RowCount;
  else if (a.ColWidths != b.ColWidths) {
    out << "column widths";
    for (std::size_t i = 0; i < a.ColWidths.size(); ++i) out << " " << a.ColWidths[i] << "/" << b.ColWidths[i];
  }
  else if (a.RowHeights != b.RowHeights) {
    out << "row heights";
    for (std::size_t i = 0; i < a.RowHeights.size(); ++i) out << " " << a.RowHeights[i] << "/" << b.RowHeights[i];
  }
  else
    for (std::size_t i = 0; i < a.Texts.size() && out.tellp() == 0; ++i) {
      const auto c = static_cast<Longint>(i % static_cast<std::size_t>(a.ColCount));
      const auto r = static_cast<Longint>(i / static_cast<std::size_t>(a.ColCount));
      if (a.Texts[i] != b.Texts[i])
        out << "text of (" << c << ", " << r << "): '" << a.Texts[i] << "' / '" << b.Texts[i] << "'";
      else if (!(a.Records[i] == b.Records[i])) {
        const auto& x = a.Records[i];
        const auto& y = b.Records[i];
        out << "record of (" << c << ", " << r << "): formula '" << x.Formula << "'/'" << y.Formula
            << "' value '" << x.CellValue << "'/'" << y.CellValue << "' type " << x.CellType << "/"
            << y.CellType << " locked " << x.Locked << "/" << y.Locked << " modified " << x.Modified
            << "/" << y.Modified << " controls " << x.Controls.size() << "/" << y.Controls.size()
            << " bitmap " << x.BitmapPng.size() << "/" << y.BitmapPng.size() << " sides "
            << int(x.BorderSides.Bits()) << "/" << int(y.BorderSides.Bits()) << " brush "
            << x.Brush.Color << "/" << y.Brush.Color << " font " << x.Font.Height() << "/"
            << y.Font.Height() << " format " << x.Format << "/" << y.Format;
        for (const auto* side : {&x, &y})
          for (const auto& control : side->Controls)
            out << " [" << int(control.Kind) << " " << control.Name << " '" << control.Text << "' "
                << control.Checked << " " << control.Value << " items " << control.Items.size() << "]";
      }
    }
  return out.str();
}

class UndoModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    testing::ShownErrors().clear();
    form.resize(900, 700);
    grid = new TCalcora(&form);
    grid->setGeometry(10, 20, 860, 640);
    grid->SetColCount(7);
    grid->SetRowCount(9);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetShowoptions(ssvalue);
    grid->SetCalcOnChange(true);
    form.show();
    form.activateWindow();
    grid->HandleNeeded();
    grid->SetUndoLimit(100000);
  }
  void TearDown() override { ResetSettings(); }

  TSheetImage Snap() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->StoreFault(), "");
    return sheet_file::Capture(*grid);
  }

  Longint AnyCol() { return Pick(1, grid->ColCount() - 1); }
  Longint AnyRow() { return Pick(1, grid->RowCount() - 1); }
  Longint Pick(Longint lo, Longint hi) { return std::uniform_int_distribution<Longint>(lo, hi)(rng); }

  std::string Entry() {
    static const char* entries[] = {"", "12", "3.5", "-7", "abc", "=a1+1", "=b2*2", "@sum(a1.a3)",
                                    "=1/0", "12/31/1995", "x y", "=c3-a1"};
    return entries[Pick(0, std::size(entries) - 1)];
  }

  // One random operation of the grid's; `what` says which, for messages.
  void Operate(std::string& what) {
    TCalcora& g = *grid;
    const Longint c = AnyCol(), r = AnyRow();
    const auto at = [&] { return "(" + std::to_string(c) + ", " + std::to_string(r) + ")"; };
    switch (Pick(0, 31)) {
      case 0:
      case 1:
      case 2: {
        const std::string entry = Entry();
        what = "SetCellText " + at() + " '" + entry + "'";
        g.SetCellText(c, r, entry);
        break;
      }
      case 3: {
        TFont font;
        font.SetHeight(static_cast<int>(Pick(8, 14)));
        what = "SetCellFont " + at();
        g.SetCellFont(c, r, font);
        break;
      }
      case 4: {
        TFont font;
        font.SetHeight(static_cast<int>(Pick(8, 14)));
        what = "SetRowFont " + std::to_string(r);
        g.SetRowFont(r, font);
        break;
      }
      case 5: {
        TBrush brush;
        brush.Color = static_cast<TColor>(Pick(0, 0xFFFFFF));
        what = "SetColBrush " + std::to_string(c);
        g.SetColBrush(c, brush);
        break;
      }
      case 6:
        what = "SetCellAlignment " + at();
        g.SetCellAlignment(c, r, static_cast<TAlignment>(Pick(0, 2)));
        break;
      case 7:
        what = "SetCellFormat " + at();
        g.SetCellFormat(c, r, static_cast<TFloatFormat>(Pick(0, 4)), static_cast<std::int16_t>(Pick(0, 3)));
        break;
      case 8:
        what = "LockCell " + at();
        g.LockCell(c, r);
        break;
      case 9:
        what = Pick(0, 1) ? "UnlockAllCells" : "LockCol";
        if (what == "LockCol") g.LockCol(c);
        else g.UnlockAllCells();
        break;
      case 10:
        what = "SetCellType " + at();
        g.SetCellType(c, r, static_cast<Tctype>(Pick(0, 4)));
        break;
      case 11:
        what = "sizes";
        if (Pick(0, 1)) g.HideRow(r);
        else g.SetColWidths(c, static_cast<int>(Pick(20, 90)));
        break;
      case 12:
        what = "MakeCheckBox " + at();
        g.MakeCheckBox(c, r, "box" + std::to_string(Pick(0, 9)), Pick(0, 1) != 0, "");
        break;
      case 13:
        what = "MakeButton " + at();
        g.MakeButton(c, r, "go", "");
        break;
      case 14:
        // Three calls, one step.
        what = "MakeComboBox " + at();
        g.BeginUndoGroup();
        g.MakeComboBox(c, r, csDropDownList, "");
        g.AddComboItem(c, r, "one");
        g.AddComboItem(c, r, "two");
        g.EndUndoGroup();
        break;
      case 15:
        what = "MakeSpinEdit " + at();
        g.MakeSpinEdit(c, r, static_cast<std::int16_t>(Pick(0, 50)), "");
        break;
      case 16: {
        what = "remove controls " + at();
        g.BeginUndoGroup();
        g.RemoveCheckBox(c, r);
        g.RemoveButton(c, r);
        if (Pick(0, 1)) g.RemoveComboBox(c, r);
        g.RemoveSpinEdit(c, r);
        g.EndUndoGroup();
        break;
      }
      case 17: {
        // A control's value, as its user changes it.
        what = "control value " + at();
        TCell* cell = g.Cell(c, r);
        if (cell->CheckBox) cell->CheckBox->SetChecked(!cell->CheckBox->Checked());
        else if (cell->SpinEdit) cell->SpinEdit->SetValue(cell->SpinEdit->Value() + 3);
        break;
      }
      case 18: {
        QImage image(static_cast<int>(Pick(10, 40)), static_cast<int>(Pick(10, 30)), QImage::Format_RGB32);
        image.fill(QColor::fromRgb(static_cast<QRgb>(Pick(0, 0xFFFFFF))));
        TBitmap bitmap;
        bitmap.SetImage(image);
        what = "PutBitMap " + at();
        g.PutBitMap(c, r, bitmap);
        break;
      }
      case 19:
        what = "ClearBitmap " + at();
        g.ClearBitmap(c, r);
        break;
      case 20:
        what = "InsertRow " + std::to_string(r);
        if (g.RowCount() < 14) g.InsertRow(Pick(0, g.RowCount()));
        break;
      case 21:
        what = "InsertCol / AddCol / AddRow";
        if (g.ColCount() < 11) {
          if (const int k = static_cast<int>(Pick(0, 2)); k == 0) g.InsertCol(Pick(0, g.ColCount()));
          else if (k == 1) g.AddCol();
          else g.AddRow();
        }
        break;
      case 22:
      case 23:
        what = "DeleteRow / DeleteCol";
        if (Pick(0, 1)) g.DeleteRow(r);
        else g.DeleteCol(c);
        break;
      case 24:
        what = "MoveRow / MoveColumn";
        if (Pick(0, 1)) g.MoveRow(r, AnyRow());
        else g.MoveColumn(c, AnyCol());
        break;
      case 25:
        what = "MakeNewSheet";
        if (Pick(0, 3) == 0) g.MakeNewSheet();
        break;
      case 26: {
        what = "paste at " + at();
        auto* data = new QMimeData;
        data->setText(QStringLiteral("5\t=a1+2\nq\t7"));
        QGuiApplication::clipboard()->setMimeData(data);
        g.BeginUndoGroup();
        g.SetSelection({c, r, c, r});
        g.paste();
        g.EndUndoGroup();
        break;
      }
      case 28: {
        // The current cell moves (the cell left is computed when its entry waits).
        what = "MoveCurrent " + at();
        g.MoveCurrent(c, r);
        break;
      }
      case 29:
      case 30: {
        // Typed into the current cell through the editor, then left (or the typing
        // taken back with Escape first), where the entry is computed as the cell is left
        // (no control takes the keys, no type refuses it).
        const std::string entry = Entry();
        const bool escape = Pick(0, 3) == 0;
        const Longint cc = g.Col(), cr = g.Row();
        what = "typed (" + std::to_string(cc) + ", " + std::to_string(cr) + ") '" + entry + "'" +
               (escape ? " Esc" : "");
        const TCell* cell = g.Cell(cc, cr);
        const bool plain = !cell->CheckBox && !cell->ComboBox && !cell->Button && !cell->SpinEdit &&
                           !cell->Locked && !cell->Modified &&
                           (cell->CellType == ctformula || cell->CellType == ctnone);
        // Down must take the current cell on, computing the entry.
        const TCell* below = cr + 1 < g.RowCount() ? g.Cell(cc, cr + 1) : nullptr;
        const bool onward = below && !below->Locked && !below->CheckBox && !below->ComboBox &&
                            !below->Button && !below->SpinEdit;
        if (entry.empty() || !plain || !onward) break;
        g.setFocus();
        testing::TypeText(&g, entry);
        testing::PressKey(&g, escape ? Qt::Key_Escape : Qt::Key_Return);
        testing::PressKey(&g, Qt::Key_Down);
        break;
      }
      case 31:
        // A sweep: what it computes anew (a formula whose inputs changed since, a cell
        // whose type changed) is its one step.
        what = "sweep";
        if (Pick(0, 1)) g.RecalculateAll();
        else g.Recalculate();
        break;
      case 27: {
        what = "group";
        g.BeginUndoGroup(QStringLiteral("group"));
        g.SetCellText(c, r, Entry());
        g.SetCellAlignment(AnyCol(), AnyRow(), taRightJustify);
        g.EndUndoGroup();
        break;
      }
    }
    testing::ShownErrors().clear();
  }

  // Runs one operation; a change must be exactly one step, no change none.
  void Step(std::vector<TSheetImage>& snaps, int& index) {
    QUndoStack& stack = *grid->UndoStack();
    const int before = stack.index();
    const bool waiting = TCalcoraPrivate::Of(*grid).FUndo->EntryWaiting();
    std::string what;
    Operate(what);
    const TSheetImage now = Snap();
    const std::string changed = Difference(snaps[static_cast<std::size_t>(index)], now);
    if (stack.index() == before) {
      // A typed entry that waited (its cell not left) is computed now, in its own step.
      if (waiting && !changed.empty()) {
        snaps[static_cast<std::size_t>(index)] = now;
        return;
      }
      ASSERT_EQ(changed, "") << what << " changed the sheet without a step";
      return;
    }
    ASSERT_EQ(stack.index(), before + 1) << what << " (after " << ops[static_cast<std::size_t>(index)] << ")";
    ASSERT_EQ(stack.count(), stack.index()) << what;
    snaps.resize(static_cast<std::size_t>(++index));
    snaps.push_back(now);
    ops.resize(static_cast<std::size_t>(index));
    ops.push_back(what);
  }

  void Check(const std::vector<TSheetImage>& snaps, int index, const std::string& when) {
    ASSERT_EQ(grid->UndoStack()->index(), index) << when;
    ASSERT_EQ(Difference(snaps[static_cast<std::size_t>(index)], Snap()), "")
        << when << " at step " << index << " (step " << index + 1 << ": "
        << (static_cast<std::size_t>(index + 1) < ops.size() ? ops[static_cast<std::size_t>(index + 1)] : "") << ")";
  }

  QWidget form;
  TCalcora* grid = nullptr;
  std::mt19937 rng;
  std::vector<std::string> ops{""};  // the operation of each step, by its snapshot
};

TEST_F(UndoModel, RandomRunsComeBackExactly) {
  const long seeds = EnvOr("CALCORA_UNDO_SEEDS", 6);
  const long steps = EnvOr("CALCORA_UNDO_STEPS", 60);
  long operations = 0;
  for (long seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(static_cast<unsigned>(seed));
    grid->UndoStack()->clear();
    grid->MakeNewSheet();
    grid->UndoStack()->clear();
    std::vector<TSheetImage> snaps{Snap()};
    ops.assign(1, "");
    int index = 0;
    for (long i = 0; i < steps; ++i, ++operations) {
      ASSERT_NO_FATAL_FAILURE(Step(snaps, index));
    }
    // Undo all, then redo all, each state met on the way.
    while (grid->UndoStack()->canUndo()) {
      grid->UndoStack()->undo();
      ASSERT_NO_FATAL_FAILURE(Check(snaps, --index, "undo"));
    }
    while (grid->UndoStack()->canRedo()) {
      grid->UndoStack()->redo();
      ASSERT_NO_FATAL_FAILURE(Check(snaps, ++index, "redo"));
    }
    ASSERT_EQ(index + 1, static_cast<int>(snaps.size()));
    // Interleaved.
    for (long i = 0; i < steps * 2; ++i, ++operations) {
      const auto choice = Pick(0, 2);
      if (choice == 0 && grid->UndoStack()->canUndo()) {
        grid->UndoStack()->undo();
        ASSERT_NO_FATAL_FAILURE(Check(snaps, --index, "interleaved undo"));
      } else if (choice == 1 && grid->UndoStack()->canRedo()) {
        grid->UndoStack()->redo();
        ASSERT_NO_FATAL_FAILURE(Check(snaps, ++index, "interleaved redo"));
      } else {
        ASSERT_NO_FATAL_FAILURE(Step(snaps, index));
      }
    }
  }
  std::printf("undo model: %ld seeds, %ld operations\n", seeds, operations);
}


// A new sheet empties every cell at once (not a text at a time): every record keeps its
// look and loses its entry, every text goes (an entry's, one a program set directly, a
// fixed cell's), controls, bitmaps and failed-entry marks go; the sheet's signal comes
// once and no cell's. Its undo gives back each cell exactly, its redo the new sheet.
TEST_F(UndoModel, NewSheetEmptiesEveryCellAtOnceAndComesBackWhole) {
  TCalcora& g = *grid;
  TCalcoraPrivate& d = TCalcoraPrivate::Of(g);
  rng.seed(7);
  for (Longint r = 1; r < g.RowCount(); ++r)
    for (Longint c = 1; c < g.ColCount(); ++c) {
      g.SetCellText(c, r, Entry());
      if ((c + r) % 3 == 0) {
        TBrush brush;
        brush.Color = static_cast<TColor>(0x102030 * c + r);
        g.SetCellBrush(c, r, brush);
      }
      if ((c + r) % 4 == 0) g.SetCellFormat(c, r, ffCurrency, 2);
    }
  for (Longint c = 0; c < g.ColCount(); ++c) g.SetCells(c, 0, "head" + std::to_string(c));
  g.SetCells(2, 3, "shown only");  // a text without its entry
  g.LockCell(4, 4);
  // Cells with an entry and a control or bitmap are captured twice: with the sheet's
  // cells and again as their control or bitmap goes.
  for (auto [c, r] : {std::pair{1, 2}, {3, 5}, {5, 6}, {6, 7}, {2, 8}}) g.SetCellText(c, r, "4" + std::to_string(c));
  g.MakeButton(1, 2, "go", "");
  g.MakeCheckBox(3, 5, "box", true, "");
  g.MakeComboBox(5, 6, csDropDownList, "");
  g.AddComboItem(5, 6, "one");
  g.MakeSpinEdit(6, 7, 12, "");
  QImage image(30, 40, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(0x336699));
  TBitmap bitmap;
  bitmap.SetImage(image);
  g.PutBitMap(2, 8, bitmap);
  d.NoteEntryFailure(4, 2, "bad entry");
  const auto marks = d.FEntryMarks;
  g.UndoStack()->clear();
  const TSheetImage before = Snap();

  QSignalSpy cleared(&g, &TCalcora::sheetCleared), changed(&g, &TCalcora::cellChanged);
  g.MakeNewSheet();
  EXPECT_EQ(cleared.count(), 1);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(d.FEntryMarks.empty());
  const TSheetImage after = Snap();
  ASSERT_EQ(after.Records.size(), before.Records.size());
  for (std::size_t i = 0; i < after.Records.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    EXPECT_EQ(after.Texts[i], "");
    auto emptied = before.Records[i];
    emptied.Formula.clear();
    emptied.CellValue.clear();
    emptied.Controls.clear();
    emptied.BitmapPng.clear();
    EXPECT_TRUE(after.Records[i] == emptied) << Difference(after, before);
  }
  ASSERT_EQ(g.UndoStack()->count(), 1);
  g.UndoStack()->undo();
  EXPECT_EQ(Difference(Snap(), before), "");
  EXPECT_EQ(d.FEntryMarks.size(), marks.size());
  EXPECT_EQ(d.FEntryMarks.at({4, 2}).Message, "bad entry");
  g.UndoStack()->redo();
  EXPECT_EQ(Difference(Snap(), after), "");
  EXPECT_TRUE(d.FEntryMarks.empty());
}
}  // namespace
}  // namespace calcora
