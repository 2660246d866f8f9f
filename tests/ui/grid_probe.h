// A string grid that records what its overridable steps are asked, and can refuse
// moves; and a fixture that shows one, focused, at a known size.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt_test_support.h"
#include "calcora/ui/string_grid.h"

namespace calcora::testing {

struct TCellCall {
  Longint Col = 0, Row = 0;
  friend bool operator==(const TCellCall&, const TCellCall&) = default;
};

struct TEditCall {
  Longint Col = 0, Row = 0;
  std::string Text;
  friend bool operator==(const TEditCall&, const TEditCall&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TCellCall& c) {
  return os << "(" << c.Col << "," << c.Row << ")";
}
inline std::ostream& operator<<(std::ostream& os, const TEditCall& c) {
  return os << "(" << c.Col << "," << c.Row << ",\"" << c.Text << "\")";
}

class TProbeGrid : public TStringGrid {
 public:
  explicit TProbeGrid(QWidget* parent = nullptr) : TStringGrid(parent) {}

  std::vector<TCellCall> Selects;     // every SelectCell question
  std::vector<TEditCall> Edits;       // every SetEditText store
  std::vector<std::string> Log;       // steps and events, in the order they ran
  std::vector<TCellCall> Drawn;       // DrawCell calls of the paints
  std::vector<TRect> DrawnRects;
  bool PainterAlwaysBound = true;     // Canvas() had a painter in every DrawCell
  int CreateWndCount = 0;
  // Refuses the move to (c, r) when it answers true.
  std::function<bool(Longint c, Longint r)> Refuse;
  // Runs inside SelectCell, before the answer (as a worksheet computing cells would).
  std::function<void(Longint c, Longint r)> DuringSelect;
  // Paints over a cell after the base step, as a styling subclass does.
  std::function<void(Longint c, Longint r, const TRect& rect)> PaintOver;

  bool SelectCell(Longint c, Longint r) override {
    Selects.push_back({c, r});
    Log.push_back("SelectCell");
    if (DuringSelect) DuringSelect(c, r);
    if (Refuse && Refuse(c, r)) return false;
    return TStringGrid::SelectCell(c, r);
  }
  void SetEditText(Longint c, Longint r, const std::string& value) override {
    Edits.push_back({c, r, value});
    TStringGrid::SetEditText(c, r, value);
  }
  void DrawCell(Longint c, Longint r, const TRect& rect, TGridDrawState state) override {
    Drawn.push_back({c, r});
    DrawnRects.push_back(rect);
    if (!Canvas().Painter()) PainterAlwaysBound = false;
    TStringGrid::DrawCell(c, r, rect, state);
    if (PaintOver) PaintOver(c, r, rect);
  }
  void CreateWnd() override {
    ++CreateWndCount;
    TStringGrid::CreateWnd();
  }
  void RowMoved(Longint from, Longint to) override {
    Log.push_back("RowMoved " + std::to_string(from) + " " + std::to_string(to));
    TStringGrid::RowMoved(from, to);
  }
  void ColumnMoved(Longint from, Longint to) override {
    Log.push_back("ColumnMoved " + std::to_string(from) + " " + std::to_string(to));
    TStringGrid::ColumnMoved(from, to);
  }
  void RowHeightsChanged() override {
    Log.push_back("RowHeightsChanged");
    TStringGrid::RowHeightsChanged();
  }
  void ColWidthsChanged() override {
    Log.push_back("ColWidthsChanged");
    TStringGrid::ColWidthsChanged();
  }
  // Hands `event` to the viewport's handling straight, as Qt's event filter does.
  bool DeliverToViewport(QEvent* event) { return viewportEvent(event); }

  void TopLeftChanged() override {
    Log.push_back("TopLeftChanged");
    TStringGrid::TopLeftChanged();
  }
};

// A shown, active and focused probe grid of 10 × 10 cells in 400 × 300 pixels.
class GridFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = std::make_unique<TProbeGrid>();
    grid->SetColCount(10);
    grid->SetRowCount(10);
    grid->resize(400, 300);
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), grid.get());
  }

  // Where the keyboard goes now: the grid or its editor, whichever has the focus.
  QWidget* Focused() const {
    QWidget* w = QApplication::focusWidget();
    EXPECT_TRUE(w == grid.get() || (w && w == grid->InplaceEditor()));
    return w ? w : grid.get();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Focused(), key, mods); }
  void Type(const char* text) { TypeText(Focused(), text); }

  QPoint Center(Longint c, Longint r) const {
    const TRect rect = grid->CellRect(c, r);
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
  }
  void Click(Longint c, Longint r, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, Center(c, r));
  }
  TCellCall Current() const { return {grid->Col(), grid->Row()}; }

  std::unique_ptr<TProbeGrid> grid;
};

}  // namespace calcora::testing
