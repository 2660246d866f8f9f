// A seeded random run of structural changes, entries and sizes against a shadow model
// of the sheet: after every step the store is sound, every position holds the record
// the model expects (by a tag), with the value, shown text, size, controls and
// bitmap it expects; every control bears its cell's name and is shown at it, and
// every removed control is gone.
// CALCORA_MODEL_STEPS sets the number of steps (default 3000), CALCORA_MODEL_SEED the
// seed (default 1).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "structure_support.h"
#include "calcora/ui/controls.h"

namespace calcora {
namespace {

long EnvOr(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// What the sheet should hold, position by position.
struct TModel {
  struct TSlot {
    TColor id = 0;                  // the record's tag (its BorderColor); 0: a new one
    std::string value;              // its CellValue
    std::string text;               // the shown text
    TButton* button = nullptr;      // the controls it holds
    TCheckBox* box = nullptr;
    const TBitmap* bitmap = nullptr;
  };
  std::vector<std::vector<TSlot>> rows;  // rows[r][c]
  std::vector<int> heights, widths;
  std::vector<QPointer<QWidget>> removed;  // controls that must be gone
  Longint curCol = 1, curRow = 1;
  int defaultHeight = 24, defaultWidth = 64;
  static constexpr int fixed = 1;

  Longint Cols() const { return static_cast<Longint>(widths.size()); }
  Longint Rows() const { return static_cast<Longint>(heights.size()); }
  TSlot& At(Longint c, Longint r) { return rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }
  void Clamp() {
    curCol = std::clamp<Longint>(curCol, fixed, Cols() - 1);
    curRow = std::clamp<Longint>(curRow, fixed, Rows() - 1);
  }

  void InsertRow(Longint at) {
    rows.insert(rows.begin() + at, std::vector<TSlot>(static_cast<std::size_t>(Cols())));
    heights.push_back(defaultHeight);  // heights stay with their positions
  }
  void InsertCol(Longint at) {
    for (auto& row : rows) row.insert(row.begin() + at, TSlot{});
    widths.push_back(defaultWidth);
  }
  // The moved ones show their values; the next size is carried into the freed place.
  void Remove(TSlot& slot) {
    if (slot.button) removed.emplace_back(slot.button);
    if (slot.box) removed.emplace_back(slot.box);
    if (slot.button || slot.box) slot.value = slot.text = "";
    slot.button = nullptr;
    slot.box = nullptr;
  }
  // A cleared bitmap (without StretchBitmap) resets its row and column.
  void ClearBitmap(Longint c, Longint r) {
    At(c, r).bitmap = nullptr;
    heights[static_cast<std::size_t>(r)] = defaultHeight;
    widths[static_cast<std::size_t>(c)] = defaultWidth;
  }
  void DeleteRow(Longint at) {
    for (Longint c = Cols() - 1; c >= 0; --c) {
      Remove(At(c, at));
      if (At(c, at).bitmap) ClearBitmap(c, at);
    }
    const int carried = at < Rows() - 1 ? heights[static_cast<std::size_t>(at) + 1] : 0;
    rows.erase(rows.begin() + at);
    heights.pop_back();
    for (Longint r = at; r < Rows(); ++r)
      for (auto& slot : rows[static_cast<std::size_t>(r)]) slot.text = slot.value;
    if (carried > 0) heights[static_cast<std::size_t>(at)] = carried;
    Clamp();
  }
  void DeleteCol(Longint at) {
    const int carried = at < Cols() - 1 ? widths[static_cast<std::size_t>(at) + 1] : 0;
    for (Longint r = Rows() - 1; r >= 0; --r) {
      Remove(At(at, r));
      if (At(at, r).bitmap) ClearBitmap(at, r);
    }
    for (auto& row : rows) {
      row.erase(row.begin() + at);
      for (Longint c = at; c < static_cast<Longint>(row.size()); ++c)
        row[static_cast<std::size_t>(c)].text = row[static_cast<std::size_t>(c)].value;
    }
    widths.pop_back();
    if (carried > 0) widths[static_cast<std::size_t>(at)] = carried;
    Clamp();
  }
  template <typename Seq>
  static void Shift(Seq& seq, Longint from, Longint to) {
    auto first = seq.begin() + std::min(from, to), last = seq.begin() + std::max(from, to) + 1;
    if (from < to)
      std::rotate(first, first + 1, last);
    else
      std::rotate(first, last - 1, last);
  }
  static void Follow(Longint& cur, Longint from, Longint to) {
    if (cur == from)
      cur = to;
    else if (from < to && cur > from && cur <= to)
      --cur;
    else if (to < from && cur >= to && cur < from)
      ++cur;
  }
  void MoveRow(Longint from, Longint to) {
    Shift(rows, from, to);
    Shift(heights, from, to);
    Follow(curRow, from, to);
    Clamp();
  }
  void MoveCol(Longint from, Longint to) {
    for (auto& row : rows) Shift(row, from, to);
    Shift(widths, from, to);
    Follow(curCol, from, to);
    Clamp();
  }
  // The selection check moving the current cell: the cell left shows its value, and
  // the move happens (`moved`) unless the cell entered holds a control. Returns false
  // for a refusal by a cell without one.
  bool MoveCurrent(Longint c, Longint r, bool moved) {
    if (c < fixed || r < fixed || c >= Cols() || r >= Rows()) return true;
    At(curCol, curRow).text = At(curCol, curRow).value;
    if (!moved) return At(c, r).button || At(c, r).box;
    curCol = c;
    curRow = r;
    return true;
  }
};

class ModelRun : public testing::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    grid->SetShowoptions(ssvalue);
    model.defaultHeight = grid->DefaultRowHeight();
    model.defaultWidth = grid->DefaultColWidth();
    model.rows.assign(10, std::vector<TModel::TSlot>(8));
    model.heights.assign(10, model.defaultHeight);
    model.widths.assign(8, model.defaultWidth);
    // Records are known by a tag in a field no structural change touches.
    for (Longint r = 0; r < 10; ++r)
      for (Longint c = 0; c < 8; ++c) Tag(model.At(c, r), *grid->Cell(c, r));
    model.curCol = grid->Col();
    model.curRow = grid->Row();
  }

  // One random step on the grid and the model; returns what it did.
  std::string Step(std::mt19937& rng) {
    auto pick = [&](Longint lo, Longint hi) {
      return std::uniform_int_distribution<Longint>(lo, hi)(rng);
    };
    const Longint cols = model.Cols(), rows = model.Rows();
    switch (pick(0, 15)) {
      case 0:
        if (rows >= 16) return "skip";
        grid->AddRow();
        model.InsertRow(rows);
        return "AddRow";
      case 1:
        if (cols >= 14) return "skip";
        grid->AddCol();
        model.InsertCol(cols);
        return "AddCol";
      case 2: {
        if (rows >= 16) return "skip";
        const Longint at = pick(-1, rows + 1);
        grid->InsertRow(at);
        if (at >= 0) model.InsertRow(std::min(at, rows - 1));
        return "InsertRow " + std::to_string(at);
      }
      case 3: {
        if (cols >= 14) return "skip";
        const Longint at = pick(-1, cols + 1);
        grid->InsertCol(at);
        if (at < 0) return "InsertCol -1";
        model.InsertCol(std::min(at, cols - 1));
        // The selection check: the column first, then the row. A cell holding a control
        // that cannot take the focus (hidden out of view) refuses; where the current
        // cell ended tells which move was refused, and only such a cell may refuse.
        const std::string what = "InsertCol " + std::to_string(at);
        if (at != model.curCol && !model.MoveCurrent(at, model.curRow, grid->Col() == at)) return what + " refused by a plain cell";
        if (model.curRow != TModel::fixed &&
            !model.MoveCurrent(model.curCol, TModel::fixed, grid->Row() == TModel::fixed))
          return what + " refused by a plain cell";
        return what;
      }
      case 4: {
        const Longint at = pick(-1, rows);
        grid->DeleteRow(at);
        if (at >= TModel::fixed && at < rows && rows > TModel::fixed + 1) {
          for (auto& slot : model.rows[static_cast<std::size_t>(at)]) slot.value = slot.text = "";
          model.DeleteRow(at);
        }
        return "DeleteRow " + std::to_string(at);
      }
      case 5: {
        const Longint at = pick(-1, cols);
        grid->DeleteCol(at);
        if (at >= TModel::fixed && at < cols && cols > TModel::fixed + 1) model.DeleteCol(at);
        return "DeleteCol " + std::to_string(at);
      }
      case 6: {
        const Longint from = pick(0, rows - 1), to = pick(0, rows - 1);
        grid->MoveRow(from, to);
        if (from != to) model.MoveRow(from, to);
        return "MoveRow " + std::to_string(from) + " " + std::to_string(to);
      }
      case 7: {
        const Longint from = pick(0, cols - 1), to = pick(0, cols - 1);
        grid->MoveColumn(from, to);
        if (from != to) model.MoveCol(from, to);
        return "MoveColumn " + std::to_string(from) + " " + std::to_string(to);
      }
      case 8: {
        // An entry, computed; the model learns its result from the cell.
        const Longint c = pick(1, cols - 1), r = pick(1, rows - 1);
        grid->SetCellText(c, r, "=" + std::to_string(pick(1, 999)) + "*2");
        model.At(c, r).value = grid->Cell(c, r)->CellValue;
        model.At(c, r).text = grid->Cells(c, r);
        return "SetCellText " + std::to_string(c) + "," + std::to_string(r);
      }
      case 9: {
        // A shown text that is not the cell's value (header labels, a program's write).
        const Longint c = pick(0, cols - 1), r = pick(0, rows - 1);
        const std::string text = "s" + std::to_string(pick(0, 99));
        grid->SetCells(c, r, text);
        model.At(c, r).text = text;
        return "SetCells " + std::to_string(c) + "," + std::to_string(r);
      }
      case 10: {
        const bool row = pick(0, 1) == 0;
        const Longint at = row ? pick(0, rows - 1) : pick(0, cols - 1);
        const int size = static_cast<int>(pick(0, 60));
        if (row) {
          grid->SetRowHeights(at, size);
          model.heights[static_cast<std::size_t>(at)] = size;
        } else {
          grid->SetColWidths(at, size);
          model.widths[static_cast<std::size_t>(at)] = size;
        }
        return std::string(row ? "RowHeight " : "ColWidth ") + std::to_string(at);
      }
      case 11: {
        const Longint c = pick(1, cols - 1), r = pick(1, rows - 1);
        TModel::TSlot& slot = model.At(c, r);
        if (pick(0, 1) == 0) {
          grid->MakeButton(c, r, "b", "");
          if (!slot.button) slot.button = grid->Cell(c, r)->Button;
        } else {
          grid->MakeCheckBox(c, r, "x", false, "");
          if (!slot.box) slot.box = grid->Cell(c, r)->CheckBox;
        }
        return "Make " + std::to_string(c) + "," + std::to_string(r);
      }
      case 12: {
        const Longint c = pick(0, cols - 1), r = pick(0, rows - 1);
        TModel::TSlot& slot = model.At(c, r);
        const bool button = pick(0, 1) == 0;
        if (button) {
          grid->RemoveButton(c, r);
          if (slot.button) {
            model.removed.emplace_back(slot.button);
            slot.button = nullptr;
            slot.value = slot.text = "";
          }
        } else {
          grid->RemoveCheckBox(c, r);
          if (slot.box) {
            model.removed.emplace_back(slot.box);
            slot.box = nullptr;
            slot.value = slot.text = "";
          }
        }
        return "Remove " + std::to_string(c) + "," + std::to_string(r);
      }
      case 13: {
        const Longint c = pick(1, cols - 1), r = pick(1, rows - 1);
        const int w = static_cast<int>(pick(10, 60)), h = static_cast<int>(pick(10, 40));
        TBitmap bitmap;
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::blue);
        bitmap.SetImage(image);
        grid->PutBitMap(c, r, bitmap);
        model.At(c, r).bitmap = grid->Cell(c, r)->Bitmap.get();
        model.heights[static_cast<std::size_t>(r)] = h;
        model.widths[static_cast<std::size_t>(c)] = w;
        return "PutBitMap " + std::to_string(c) + "," + std::to_string(r);
      }
      case 14: {
        const Longint c = pick(0, cols - 1), r = pick(0, rows - 1);
        grid->ClearBitmap(c, r);
        model.ClearBitmap(c, r);
        return "ClearBitmap " + std::to_string(c) + "," + std::to_string(r);
      }
      default:
        if (pick(0, 9) != 0) return "skip";
        grid->MakeNewSheet();
        for (Longint c = 0; c < cols; ++c)
          for (Longint r = 0; r < rows; ++r) {
            TModel::TSlot& slot = model.At(c, r);
            model.Remove(slot);
            slot.value = slot.text = "";
            if (slot.bitmap) model.ClearBitmap(c, r);
          }
        return "MakeNewSheet";
    }
  }

  void Tag(TModel::TSlot& slot, TCell& cell) {
    slot.id = cell.BorderColor = ++lastId;
  }

  // The grid against the model; new records (tag 0 in the model) are tagged.
  void Check(const std::string& what) {
    ASSERT_EQ(grid->StoreFault(), "") << what;
    ASSERT_EQ(grid->ColCount(), model.Cols()) << what;
    ASSERT_EQ(grid->RowCount(), model.Rows()) << what;
    std::vector<const TCell*> seen;
    for (Longint r = 0; r < model.Rows(); ++r) {
      ASSERT_EQ(grid->RowHeights(r), model.heights[static_cast<std::size_t>(r)]) << what << " row " << r;
      for (Longint c = 0; c < model.Cols(); ++c) {
        TModel::TSlot& slot = model.At(c, r);
        TCell* cell = grid->Cell(c, r);
        if (slot.id == 0) {
          ASSERT_EQ(cell->BorderColor, 0u) << what << " new record at " << c << "," << r;
          Tag(slot, *cell);
        }
        ASSERT_EQ(cell->BorderColor, slot.id) << what << " record at " << c << "," << r;
        ASSERT_EQ(cell->CellValue, slot.value) << what << " value at " << c << "," << r;
        ASSERT_EQ(grid->Cells(c, r), slot.text) << what << " text at " << c << "," << r;
        ASSERT_EQ(cell->Button, slot.button) << what << " button at " << c << "," << r;
        ASSERT_EQ(cell->CheckBox, slot.box) << what << " check box at " << c << "," << r;
        ASSERT_EQ(cell->Bitmap.get(), slot.bitmap) << what << " bitmap at " << c << "," << r;
        if (slot.button) CheckControl(*slot.button, "Buttoncol", c, r, what);
        if (slot.box) CheckControl(*slot.box, "Checkboxcol", c, r, what);
      }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& gone : model.removed) ASSERT_TRUE(gone.isNull()) << what << ": a removed control lives on";
    model.removed.clear();
    for (Longint c = 0; c < model.Cols(); ++c)
      ASSERT_EQ(grid->ColWidths(c), model.widths[static_cast<std::size_t>(c)]) << what << " col " << c;
    ASSERT_EQ(grid->Col(), model.curCol) << what;
    ASSERT_EQ(grid->Row(), model.curRow) << what;
  }

  // Named for its cell, and when shown, shown at it.
  void CheckControl(const TControl& control, const std::string& prefix, Longint c, Longint r,
                    const std::string& what) {
    ASSERT_EQ(control.Name(), prefix + std::to_string(c) + "row" + std::to_string(r)) << what;
    const TRect cell = grid->CellRect(c, r);
    if (c < TModel::fixed || r < TModel::fixed) {
      ASSERT_FALSE(control.Visible()) << what;
    }
    if (!control.Visible() || cell.IsEmpty()) return;
    // Buttons and check boxes hang from their cell's top-left corner.
    const int x = control.Left(), y = control.Top();
    ASSERT_TRUE(x > cell.Left && x <= cell.Right && y > cell.Top && y <= cell.Bottom)
        << what << ": " << control.Name() << " is shown away from its cell: at " << x << "," << y
        << ", cell " << cell.Left << "," << cell.Top << "-" << cell.Right << "," << cell.Bottom;
  }

  TModel model;
  TColor lastId = 0;
};

TEST_F(ModelRun, RandomStructuralChangesMatchTheShadowModel) {
  const long steps = EnvOr("CALCORA_MODEL_STEPS", 3000);
  const long seed = EnvOr("CALCORA_MODEL_SEED", 1);
  std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
  for (long i = 0; i < steps; ++i) {
    const std::string what = "seed " + std::to_string(seed) + " step " + std::to_string(i) + ": " + Step(rng);
    ASSERT_EQ(what.find("refused by a plain cell"), std::string::npos) << what;
    Check(what);
    if (HasFatalFailure()) return;
    // A control that keeps the focus would pass it on when it is removed, and the
    // control taking it moves the current cell to its own: the user's business, not
    // the model's. The focus goes back to the grid between steps.
    grid->setFocus();
  }
}

}  // namespace
}  // namespace calcora
