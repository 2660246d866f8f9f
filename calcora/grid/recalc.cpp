// Recalculation of the whole sheet, and setting a cell's text from program code.
//
// Sections:
//   1. what a sweep may rely on: the shape, the change notes
//   2. Recalculate: the skipping sweep, and the plain sweep it falls back to
//   3. SetCellText
//
// Call flow: SelectCell (CalcOnChange) / control handlers / host code -> Recalculate
//   -> CalculateCell (the current cell from its shown text) -> SkippingSweep: the
//   cells holding an entry, in CalcOrder; each either passed over (TRecalcState::
//   CanSkip) or -> CalculateCell. When the sheet changes under the sweep (a handler
//   adds an entry or reshapes the sheet) -> SweepFrom the next position: the plain
//   sweep of every cell, as the sweep would have gone on.
//   SetText / edit / format / type / structure -> NoteCellChanged / InvalidateRecalc.
#include <string>

#include <QScopedValueRollback>

#include "calcora/grid/grid_accessible.h"
#include "calcora/grid/grid_p.h"
#include "calcora/grid/recalc_state.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/runtime/text.h"

namespace calcora {

using recalc_detail::CellKey;
using recalc_detail::TShape;

// ---------------------------------------------------------------------------
// 1. The shape and the change notes
// ---------------------------------------------------------------------------

TShape TCalcoraPrivate::RecalcShape() const {
  // Replaced evaluator handlers make results depend on more than the cells read:
  // the structure count then never matches, so nothing is tracked.
  const bool ownHandlers = OwnEvaluatorHandlers();
  return TShape{.Cols = q->ColCount(),
                .Rows = q->RowCount(),
                .FixedCols = q->FixedCols(),
                .FixedRows = q->FixedRows(),
                .Records = CellList.size(),
                .Structure = ownHandlers ? FStructure : ~std::uint64_t{0},
                .ShowZeros = FShowZeros};
}

void TCalcoraPrivate::InvalidateRecalc() {
  ++FStructure;
  FRecalc->Reset();
  FRecalc->Formulas().Clear();
}

void TCalcoraPrivate::NoteCellChanged(Longint Col, Longint Row) {
  if (!FRecalc->Built()) return;  // nothing kept, nothing to update (plain sweeps)
  if (!FRecalc->Tracks(RecalcShape())) {
    // Changed meanwhile without a note: what is kept no longer describes the sheet.
    FRecalc->Reset();
    return;
  }
  FRecalc->NoteChanged(static_cast<CellKey>(Row) * static_cast<CellKey>(q->ColCount()) +
                           static_cast<CellKey>(Col),
                       Col, Row);
}

void TCalcoraPrivate::NoteEntryWritten(Longint Col, Longint Row) {
  NoteCellChanged(Col, Row);
  if (FRecalc->Built())
    FRecalc->NoteEntry(static_cast<CellKey>(Row) * static_cast<CellKey>(q->ColCount()) +
                       static_cast<CellKey>(Col));
}

void TCalcora::TextChanging(Longint c, Longint r) {
  if (d->FUndo) d->FUndo->TextChanging(c, r);
}

void TCalcora::TextsChanged(Longint c, Longint r) {
  if (c < 0 || r < 0) {
    d->InvalidateRecalc();
    // A structural change moves the texts with their records; anything else (a count
    // or a fixed line changed) leaves no record sure of showing its value.
    if (d->FRestructuring == 0) d->CellList.AllUnsure();
  } else {
    // A cell showing a text has its record, so that what reads the sheet's records (a
    // deleted line's moved cells, a new sheet) finds every cell that shows something.
    // Either way its text may no longer be its value: the record is marked unsure (a
    // record handed out is).
    if (Cells(c, r).empty() || d->MakeRecord(c, r) == nullptr) d->CellList.Unsure(c, r);
    d->NoteCellChanged(c, r);
    d->NoteTextChanged(c, r);
  }
  if (!d->FBulkTexts) NotifyAccessibleText(*this, c, r);
}

TCalcoraPrivate::TBulkTexts::~TBulkTexts() {
  D.FBulkTexts = Was;
  if (!Was) NotifyAccessibleText(*D.q, -1, -1);
}

// ---------------------------------------------------------------------------
// 2. Recalculate
// ---------------------------------------------------------------------------

void TCalcora::Recalculate() {
  const TEventHold hold(*this);
  d->Sweep(d->FPlainSweeps);
}

void TCalcora::RecalculateAll() {
  const TEventHold hold(*this);
  d->Sweep(true);
}

void TCalcoraPrivate::Sweep(bool EveryCell) {
  // A pending entry in the selected cell is taken from its shown text first.
  q->CalculateCell(q->Col(), q->Row());

  // However the sweep ends (an error escaping a cell's calculation included), the flag
  // goes back to what it was, so later calculations work from the shown texts again.
  struct RestoreFlag {
    bool Saved = Recalculating;
    ~RestoreFlag() { Recalculating = Saved; }
  } restore;
  Recalculating = true;

  // Computing every cell drops what was known of them: a host may have written
  // records directly. A sweep started from a handler inside a sweep computes every
  // cell too, leaving what is known to the sweep that runs.
  if (EveryCell) FRecalc->Reset();
  if (EveryCell || FSweeping > 0) {
    SweepFrom(q->FixedCols(), q->FixedRows());
    return;
  }
  SkippingSweep();
}

void TCalcoraPrivate::SweepFrom(Longint Col, Longint Row) {
  // The counts are read on every step: a handler fired by a cell may change the sheet.
  if (q->CalcOrder() == coRows) {
    for (Longint r = Row; r < q->RowCount(); ++r) {
      for (Longint c = r == Row ? Col : q->FixedCols(); c < q->ColCount(); ++c) q->CalculateCell(c, r);
    }
  } else {
    for (Longint c = Col; c < q->ColCount(); ++c) {
      for (Longint r = c == Col ? Row : q->FixedRows(); r < q->RowCount(); ++r) q->CalculateCell(c, r);
    }
  }
}

void TCalcoraPrivate::SkippingSweep() {
  const QScopedValueRollback depth(FSweeping, FSweeping + 1);

  const TShape shape = RecalcShape();
  const bool byRows = q->CalcOrder() == coRows;
  // The cells holding an entry have records: only those are looked at.
  const std::vector<std::uint32_t>& order = FRecalc->Prepare(shape, byRows, [this](auto add) {
    FRecalc->Reserve(CellList.RecordCount());
    const auto storeCols = static_cast<CellKey>(CellList.ColCount());
    CellList.ForEach([&](const TCell& cell) {
      if (!cell.Formula.empty() || !cell.CellValue.empty())
        add(CellKeyOf(cell.Col, cell.Row, storeCols), cell.Col, cell.Row);
    });
  });
  const auto cols = static_cast<CellKey>(shape.Cols);
  const CellKey last = CellKeyOf(shape.Cols - 1, shape.Rows - 1, cols);
  // The sheet changed under the sweep: the plain sweep goes on after (c, r).
  const auto changed = [&] { return !FRecalc->Tracks(RecalcShape()) || FRecalc->FreshCount() > 0; };
  const auto goOnPlainly = [&](Longint c, Longint r) {
    if (byRows)
      SweepFrom(c + 1, r);
    else
      SweepFrom(c, r + 1);
  };

  bool lastComputed = false;
  unsigned passedEvaluations = 0;
  CellKey current = CellKeyOf(q->Col(), q->Row(), cols);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::uint32_t id = order[k];
    const recalc_detail::TEntry& e = FRecalc->Entry(id);
    const CellKey key = e.Cell;
    const Longint c = e.Col, r = e.Row;
    if (c < shape.FixedCols || r < shape.FixedRows) continue;  // the sweep covers the rest
    if (key != current && FRecalc->CanSkip(e)) {
      // The evaluations passed over would each have given the message loop a turn;
      // a long sweep still gives it some.
      if (e.Evaluated && ++passedEvaluations % 64 == 0) {
        ProcessMessages();
        if (changed()) return goOnPlainly(c, r);
        current = CellKeyOf(q->Col(), q->Row(), cols);
      }
      continue;
    }
    FRecalc->HintSweepEntry(key, id);
    q->CalculateCell(c, r);
    FRecalc->HintSweepEntry(~CellKey{0}, recalc_detail::kNone);
    if (changed()) return goOnPlainly(c, r);
    lastComputed = key == last;
    current = CellKeyOf(q->Col(), q->Row(), cols);
  }
  // A cell passed over (or holding nothing) would have left EntryRefused false.
  if (!lastComputed) EntryRefused = false;
}

// ---------------------------------------------------------------------------
// 3. SetCellText
// ---------------------------------------------------------------------------

void TCalcora::SetCellText(Longint ACol, Longint ARow, const std::string& Text) {
  TCell* cell = d->CellInGrid(ACol, ARow);  // fixed cells included
  if (cell == nullptr) return;
  const TEventHold hold(*this);
  d->TouchCell(ACol, ARow);
  cell->Formula.assign(Text, 0, CutLength(Text));
  cell->Modified = true;
  d->NoteEntryWritten(ACol, ARow);
  SetCells(ACol, ARow, cell->Formula);
  // Computes this cell only: cells that refer to it keep their values until a sweep.
  CalculateCell(ACol, ARow);
}

}  // namespace calcora
