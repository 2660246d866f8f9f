// Shared helpers for the sheet structure tests: a grid on a form (its controls are
// the grid's siblings), rows and columns tagged with a letter in their records and
// texts, and the store check every structural test runs after each change.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <string>

#include "calcora/calcora.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {

class SheetTest : public ::testing::Test {
 protected:
  void MakeSheet(Longint cols, Longint rows) {
    ResetSettings();
    delete grid;
    form.resize(800, 600);
    grid = new TCalcora(&form);
    grid->setGeometry(10, 20, 700, 500);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    form.show();
    grid->show();  // a child made after its form was shown starts hidden
    grid->HandleNeeded();
    ASSERT_EQ(grid->CellCount(), cols * rows);
  }
  void SetUp() override { MakeSheet(8, 10); }

  // The scrollable cells of row r (column c) say tag + their column (row) number in
  // their Formula, CellValue and shown text.
  void TagRow(Longint r, const std::string& tag) {
    for (Longint c = grid->FixedCols(); c < grid->ColCount(); ++c) Tag(c, r, tag + std::to_string(c));
  }
  void TagCol(Longint c, const std::string& tag) {
    for (Longint r = grid->FixedRows(); r < grid->RowCount(); ++r) Tag(c, r, tag + std::to_string(r));
  }
  void Tag(Longint c, Longint r, const std::string& text) {
    TCell* cell = grid->Cell(c, r);
    ASSERT_NE(cell, nullptr);
    cell->Formula = cell->CellValue = text;
    grid->SetCells(c, r, text);
  }
  // The letters the scrollable rows (columns) carry in their first scrollable cell's
  // record, in order; "-" for one without a tag.
  std::string RowTags() {
    std::string out;
    for (Longint r = grid->FixedRows(); r < grid->RowCount(); ++r) out += Letter(grid->FixedCols(), r);
    return out;
  }
  std::string ColTags() {
    std::string out;
    for (Longint c = grid->FixedCols(); c < grid->ColCount(); ++c) out += Letter(c, grid->FixedRows());
    return out;
  }
  std::string Letter(Longint c, Longint r) {
    const TCell* cell = grid->Cell(c, r);
    if (!cell) return "?";
    return cell->CellValue.empty() ? "-" : cell->CellValue.substr(0, 1);
  }
  // The centre of a cell in the viewport, and a left-button drag from one point to
  // another over it.
  QPoint Center(Longint c, Longint r) {
    const TRect rect = grid->CellRect(c, r);
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
  }
  void Drag(QPoint from, QPoint to) { DragOn(grid->viewport(), from, to); }
  // Every shown text equals its record's CellValue.
  void ExpectTextsShowValues() {
    for (Longint r = 0; r < grid->RowCount(); ++r)
      for (Longint c = 0; c < grid->ColCount(); ++c)
        ASSERT_EQ(grid->Cells(c, r), grid->Cell(c, r)->CellValue) << c << "," << r;
  }

  QWidget form;
  TCalcora* grid = nullptr;  // owned by the form
};

#define EXPECT_STORE_SOUND(grid) EXPECT_EQ((grid)->StoreFault(), "")

}  // namespace calcora::testing
