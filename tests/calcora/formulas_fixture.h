// A real grid for the formula tests: 8 columns by 14 rows with one fixed row and
// column (a1 is cell (1, 1)), its window created on the offscreen platform so that
// the cell records exist, and the default regional settings.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {

// One OnCellEntryError or OnCellTypeViol call as the handler saw it.
struct EventCall {
  Longint Col = 0, Row = 0;
  Tctype CellType = ctnone;
  Tctype EntryType = ctnone;  // OnCellTypeViol only
  std::string Text;           // Cellcontents / cellstring
};

class FormulaGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetCurrentYearForTesting(2026);
    EntryRefused = EvalFailed = Recalculating = DeletingColumn = false;
    grid = std::make_unique<TCalcora>();
    grid->SetColCount(8);
    grid->SetRowCount(14);
    grid->HandleNeeded();
    ASSERT_EQ(grid->CellCount(), 8 * 14);
  }
  void TearDown() override {
    grid.reset();
    SetCurrentYearForTesting(0);
    ResetSettings();
  }

  TCell& CellAt(Longint c, Longint r) { return *grid->Cell(c, r); }
  const std::string& Shown(Longint c, Longint r) { return grid->Cells(c, r); }

  // The user's typing without leaving the cell: the shown text changes, the record
  // is marked Modified.
  void Type(Longint c, Longint r, const std::string& text) {
    grid->SetCells(c, r, text);
    CellAt(c, r).Modified = true;
  }
  // Typing, then the computation the grid makes when the cell is left.
  void Enter(Longint c, Longint r, const std::string& text) {
    Type(c, r, text);
    grid->CalculateCell(c, r);
  }

  // Records every entry error; the handler answers with `entryErrorReply`.
  void RecordEntryErrors() {
    grid->OnCellEntryError = [this](Longint icol, Longint irow, Tctype type,
                                    const std::string& contents, std::string& replacement) {
      entryErrors.push_back({icol, irow, type, ctnone, contents});
      replacement = entryErrorReply;
    };
  }
  // Records every type violation; the handler answers with the two reply fields.
  void RecordTypeViolations() {
    grid->OnCellTypeViol = [this](Longint icol, Longint irow, Tctype type, Tctype entry,
                                  const std::string& text, std::string& replacement,
                                  bool& change) {
      typeViolations.push_back({icol, irow, type, entry, text});
      replacement = violationReply;
      change = violationChangesType;
    };
  }

  std::unique_ptr<TCalcora> grid;
  std::vector<EventCall> entryErrors;
  std::vector<EventCall> typeViolations;
  std::string entryErrorReply;
  std::string violationReply;
  bool violationChangesType = false;
};

}  // namespace calcora::testing
