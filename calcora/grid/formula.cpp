// The computation of one cell: CalculateCell.
//
// Sections:
//   1. shared helpers (RunEvaluator, FormatValue, StartsWithNoCase)
//   2. classification of the source text (ClassifyEntry)
//   3. the check against the cell's type (ConfirmEntryType, OnCellTypeViol)
//   4. computation by type (dates, times, texts, sums, numbers, expressions)
//   5. CalculateCell: preconditions, then 2 -> 3 -> 4
//
// Call flow: SelectCell / SetCellText / Recalculate / SetCellFormat / control
//   handlers -> CalculateCell -> ClassifyEntry -> ConfirmEntryType ->
//   ComputeByType -> EvalDate | EvalTime | EvalSum | ComputeExpression
//   (-> RunEvaluator -> TFigura::Evaluate -> GetCellVariable) -> FormatValue.
//
// Every event handler and every evaluation may change the sheet (the evaluator gives
// the message loop a turn), so the cell's record is looked up again after each.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/formula_detail.h"
#include "calcora/grid/recalc_state.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/float_format.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"
#include "calcora/ui/events.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Shared helpers
// ---------------------------------------------------------------------------

namespace formula_detail {

bool RunEvaluator(TFigura& evaluator, std::string_view expression, Real& value) {
  struct ClearFlag {
    ~ClearFlag() { EvalFailed = false; }
  } clearAfterwards;
  EvalFailed = false;
  evaluator.Expression.assign(expression);
  evaluator.Evaluate();
  value = evaluator.Value;
  return !EvalFailed && !evaluator.ErrorFlag;
}

std::string FormatValue(const TCell& cell, Real value) {
  std::string text;
  FormatValueInto(text, cell, value);
  return text;
}

void FormatValueInto(std::string& out, const TCell& cell, Real value) {
  char text[FloatTextCapacity];
  const std::size_t n =
      FloatToStrF(text, static_cast<Extended>(value), cell.Format, 18, cell.Decimals);
  out.assign(text, n);
}

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    if (LoCase(text[i]) != lowerPrefix[i]) return false;
  }
  return true;
}

}  // namespace formula_detail

using formula_detail::FormatValue;
using formula_detail::FormatValueInto;
using formula_detail::StartsWithNoCase;

namespace {

// ---------------------------------------------------------------------------
// 2. Classification
// ---------------------------------------------------------------------------

enum class EntryKind { Other, Sum, Number, FormatSymbols };

struct Entry {
  Tctype Type = ctnone;
  EntryKind Kind = EntryKind::Other;
  Extended Number = 0;  // the plain number's value
};

// A text of ASCII digits alone (at most 18, so the value is exact): the text and the
// value that StripNumberFormat and TryStrToFloat give it, without the regional scan.
// False for any other text, and wherever the settings could read a digit as a symbol
// (a currency string or a decimal separator that starts with one).
bool PlainDigits(std::string_view text, Extended& value) {
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  const auto digitFirst = [](const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; };
  const FormatSettings& fs = Settings();
  if (digitFirst(fs.CurrencyString) || digitFirst(fs.DecimalSeparator)) return false;
  value = static_cast<Extended>(n);
  return true;
}

// What kind of entry `source` is. A number's source is replaced by its text without
// the format's separators and currency symbol; any other entry's stays as typed.
Entry ClassifyEntry(const TCell& cell, std::string& source) {
  Entry e;
  if (cell.CellType == cttext) {
    e.Type = cttext;
  } else if (cell.CellType == ctdate) {
    TDate date;
    if (TryStrToDate(source, date)) e.Type = ctdate;
  } else if (cell.CellType == cttime) {
    TTime time;
    if (TryStrToTime(source, time)) e.Type = cttime;
  }
  if (e.Type != ctnone) return e;

  if (source[0] == '=') {
    e.Type = ctformula;
  } else if (source[0] == '@') {
    if (StartsWithNoCase(source, "@sum(")) {
      e.Type = ctformula;
      e.Kind = EntryKind::Sum;
    } else if (StartsWithNoCase(source, "@date(")) {
      e.Type = ctdate;
    } else if (StartsWithNoCase(source, "@time(")) {
      e.Type = cttime;
    }
  } else if (PlainDigits(source, e.Number)) {
    e.Type = ctformula;
    e.Kind = EntryKind::Number;
  } else {
    bool grouped = false;
    if (TryReadPlainRegionalNumber(source, e.Number, grouped)) {
      e.Type = ctformula;
      e.Kind = EntryKind::Number;
      if (grouped) source = StripNumberFormat(source, cell.Format);  // its plain text
      return e;
    }
    std::string stripped = StripNumberFormat(source, cell.Format);
    if (stripped.empty()) {
      // Separators and currency symbols alone: a text with nothing in it to compute,
      // which keeps what was typed.
      e.Type = cttext;
      e.Kind = EntryKind::FormatSymbols;
      return e;
    }
    // Read with the regional decimal separator, as the grid writes it: where that is
    // ",", 1234,5 is a number and the Formula kept for it reads back the same.
    if (TryStrToFloat(stripped, e.Number)) {
      e.Type = ctformula;
      e.Kind = EntryKind::Number;
      source = std::move(stripped);
    } else {
      // A text keeps every character it was typed with: its Formula, what a type
      // handler is shown, and what is evaluated when the cell stays a formula cell
      // (then exactly as the same text after "=": "a,1" is no reference to a1, and
      // where "." groups digits 1.5*2 is still 3).
      e.Type = cttext;
    }
  }
  return e;
}

// ---------------------------------------------------------------------------
// 3. The check against the cell's type
// ---------------------------------------------------------------------------

// Fires OnCellTypeViol when the entry's type differs from the cell's. Answers whether
// the calculation goes on: the handler may change the cell's type to the entry's;
// otherwise the entry is refused and the cell takes the handler's replacement text.
bool ConfirmEntryType(TCalcora& grid, Longint ACol, Longint ARow, Tctype entryType,
                      const std::string& source) {
  const TCell* before = grid.Cell(ACol, ARow);
  if (entryType == before->CellType) return true;
  // The signal comes whether or not a handler decides, once the operation ends; queued
  // now, its cell follows what the handler does to the sheet.
  TCalcoraPrivate::Of(grid).NoteEntrySignal(TCalcoraPrivate::TPendingSignal::TKind::TypeViolation,
                                            ACol, ARow, source);
  if (!grid.OnCellTypeViol) return true;
  const Tctype cellType = before->CellType;
  std::string replacement;
  bool changeCellType = false;
  Fire(grid.OnCellTypeViol, ACol, ARow, cellType, entryType, source, replacement, changeCellType);

  TCell* cell = grid.Cell(ACol, ARow);
  if (cell == nullptr) return false;
  if (changeCellType) {
    cell->CellType = entryType;
    return true;
  }
  CutTextInPlace(replacement);
  cell->CellValue = replacement;
  cell->Formula = replacement;
  cell->Modified = false;
  grid.SetCells(ACol, ARow, replacement);
  EntryRefused = true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// 4. Computation by type
// ---------------------------------------------------------------------------

void TCalcoraPrivate::ComputeExpression(Longint ACol, Longint ARow, const std::string& Source, TCell& Cell) {
  Cell.Formula = Source;
  std::string_view expression = Source;
  if (expression.starts_with('=')) expression.remove_prefix(1);
  Real value;
  FRecalc->NoteEvaluated();
  const bool ok = EvaluateFormula(ACol, ARow, expression, value);
  TCell* cell = q->Cell(ACol, ARow);
  if (cell == nullptr) return;
  if (!ok) {
    // The cell keeps its text (the entry, outside a sweep) and stays Modified, so it
    // is computed again when it is next left.
    ReportEntryError(ACol, ARow, cell->CellType, q->Cells(ACol, ARow), std::string());
    return;
  }
  // A formula's result is shown even when it is 0.
  cell->CellValue = FormatValue(*cell, value);
  cell->Modified = false;
  q->SetCells(ACol, ARow, cell->CellValue);
}

namespace {

// Answers false for a text that is no valid date or time: the cell keeps the entry as
// its Formula and on show, its CellValue, and stays Modified, for the caller to report.
bool ComputeDateOrTime(TCalcora& grid, Longint ACol, Longint ARow, const std::string& source,
                       bool isDate) {
  std::string shown = isDate ? TCalcora::EvalDate(source) : TCalcora::EvalTime(source);
  CutTextInPlace(shown);
  TCell* cell = grid.Cell(ACol, ARow);
  cell->Formula = source;
  if (shown.empty()) return false;
  cell->CellValue = shown;
  cell->Modified = false;
  grid.SetCells(ACol, ARow, shown);
  return true;
}

void ComputeText(TCalcora& grid, Longint ACol, Longint ARow, TCell& cell) {
  // The shown text as typed: a number's separators stay.
  cell.CellValue = grid.Cells(ACol, ARow);
  cell.Formula = cell.CellValue;
  cell.Modified = false;
}

void ComputeSum(TCalcora& grid, Longint ACol, Longint ARow, const std::string& source) {
  const Real value = grid.EvalSum(source, ACol, ARow);
  if (EvalFailed) {
    // A refused or failed sum leaves the cell as entered, still Modified.
    EvalFailed = false;
    return;
  }
  TCell* cell = grid.Cell(ACol, ARow);
  if (cell == nullptr) return;
  cell->Formula = source;
  cell->CellValue = FormatValue(*cell, value);
  cell->Modified = false;
  const bool hideZero = !grid.ShowZeros() && value == Real();
  grid.SetCells(ACol, ARow, hideZero ? std::string() : cell->CellValue);
}

// `cell`: the record of (ACol, ARow), found with nothing run since.
void ComputeNumber(TCalcora& grid, Longint ACol, Longint ARow, const std::string& source,
                   Extended number, TCell& cell) {
  cell.Formula = source;
  const Real value(number);  // beyond the real range: EOverflow, the cell stays as typed
  const bool hideZero = !grid.ShowZeros() && value == Real();
  if (hideZero)
    cell.CellValue.clear();
  else
    FormatValueInto(cell.CellValue, cell, value);
  cell.Modified = false;
  grid.SetCells(ACol, ARow, cell.CellValue);
}

}  // namespace

// ---------------------------------------------------------------------------
// 5. CalculateCell
// ---------------------------------------------------------------------------

void TCalcora::CalculateCell(Longint ACol, Longint ARow) {
  EntryRefused = false;
  // An untouched cell holds no entry and is not Modified: nothing to compute, and no
  // record is made for it.
  TCell* cell = ACol >= 0 && ACol < ColCount() ? d->FindRecord(ACol, ARow) : nullptr;
  if (cell == nullptr || (!Recalculating && !cell->Modified)) return;
  const TEventHold hold(*this);
  // In a sweep the undo history copies the cell only when its computation changes it.
  struct Computed {
    TUndoRecorder* Undo;
    Longint Col, Row;
    ~Computed() {
      if (Undo) Undo->ComputedEnd(Col, Row);
    }
  } undoCopy{Recalculating ? d->FUndo.get() : nullptr, ACol, ARow};
  if (undoCopy.Undo) undoCopy.Undo->Computing(ACol, ARow, *cell);
  d->TouchCell(ACol, ARow);
  const std::string& entered = Recalculating ? cell->Formula : Cells(ACol, ARow);
  if (entered.empty()) {
    if (!d->FEntryMarks.empty()) d->SettleEntryMark(ACol, ARow, d->FMarkSerial);
    // Written only when there is something to clear: a sweep over empty cells then
    // reads the store without dirtying it.
    if (cell->Formula.empty() && cell->CellValue.empty()) return;
    cell->Formula.clear();
    cell->CellValue.clear();
    d->NoteCellChanged(ACol, ARow);
    return;
  }
  std::string source = entered;
  if (ACol == Col() && ARow == Row() && Cells(ACol, ARow) == cell->CellValue) {
    // Entered and left without a change of its value.
    cell->Modified = false;
    return;
  }

  // What this computation reads is recorded, so that a sweep can tell when computing
  // the cell again would give the same result; an error leaving it records nothing.
  const auto key = CellKeyOf(ACol, ARow, static_cast<recalc_detail::CellKey>(ColCount()));
  const bool tracked =
      d->FRecalc->Built() && (d->FRecalc->Sweeping(key) || d->FRecalc->Tracks(d->RecalcShape()));
  struct Recording {
    recalc_detail::TRecalcState* State;
    bool Settled = false;
    ~Recording() {
      if (State) State->End(Settled);
    }
  } recording{tracked ? d->FRecalc.get() : nullptr};
  if (tracked) d->FRecalc->Begin(key);
  const std::uint64_t marks = d->FMarkSerial;
  bool computed = false;
  try {
    computed = d->ComputeEntry(ACol, ARow, source, cell);
  } catch (const std::exception& e) {
    d->NoteEntryFailure(ACol, ARow, e.what());  // the platform's error, shown as well
    throw;
  }
  d->SettleEntryMark(ACol, ARow, marks);
  if (!tracked) return;
  const TCell* after = d->FindRecord(ACol, ARow);
  // Settled: computing it again from its Formula repeats this result exactly. Dates
  // and times are not (their check reads the calendar); the current cell is not (its
  // computation depends on being current).
  recording.Settled = computed && after != nullptr && !EntryRefused && !after->Modified &&
                      after->Formula == source && after->CellType != ctdate &&
                      after->CellType != cttime && !(ACol == Col() && ARow == Row());
}

bool TCalcoraPrivate::ComputeEntry(Longint ACol, Longint ARow, std::string& source, TCell* cell) {
  // Classifying runs no handler: the record found stays the cell's until the check.
  const Entry entry = ClassifyEntry(*cell, source);
  if (entry.Type != cell->CellType) {
    // A type mismatch fires OnCellTypeViol, or would with a handler: never settled.
    FRecalc->NoteReport();
    if (FUndo) FUndo->Changing(ACol, ARow);  // the handler's answer may change its type
    if (!ConfirmEntryType(*q, ACol, ARow, entry.Type, source)) {
      NoteEntryWritten(ACol, ARow);  // the refused entry's replacement is the cell's now
      return false;
    }
    cell = q->Cell(ACol, ARow);  // the handler may have changed the sheet
    if (cell == nullptr) return false;
  }

  switch (cell->CellType) {
    case ctdate:
    case cttime: {
      const Tctype type = cell->CellType;
      // A failed entry, as a failed formula is: a blank would hide what was typed.
      if (!ComputeDateOrTime(*q, ACol, ARow, source, type == ctdate))
        ReportEntryError(ACol, ARow, type, q->Cells(ACol, ARow), std::string());
      break;
    }
    case cttext:
      ComputeText(*q, ACol, ARow, *cell);
      break;
    case ctformula:
      if (entry.Kind == EntryKind::Sum) {
        ComputeSum(*q, ACol, ARow, source);
      } else if (entry.Kind == EntryKind::Number) {
        ComputeNumber(*q, ACol, ARow, source, entry.Number, *cell);
      } else if (entry.Kind == EntryKind::FormatSymbols) {
        // Nothing to evaluate: a failed entry, not the value of an empty expression.
        cell->Formula = source;
        ReportEntryError(ACol, ARow, ctformula, q->Cells(ACol, ARow), std::string());
      } else {
        ComputeExpression(ACol, ARow, source, *cell);
      }
      break;
    case ctnone:
    case ctobject:
      cell->Modified = false;
      break;
  }
  return true;
}

}  // namespace calcora
