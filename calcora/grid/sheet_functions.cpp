// The sheet functions the grid computes itself: @sum(, @date(, @time(.
//
// Sections:
//   1. EvalSum: the range of a sum and its refusals
//   2. SumColumn, SumRow: the walk over the summed cells (SumRun)
//   3. EvalDate, EvalTime: a date or time text from three fields
//
// Call flow: CalculateCell -> EvalSum -> ParseCellName (both names) ->
//   SumColumn | SumRow -> SumRun -> ReadSummed -> ReadPlainDecimal | RunEvaluator (each
//   summed text);
//   CalculateCell -> EvalDate | EvalTime -> DateOrTimeText -> TryStrToDate | TryStrToTime.
//
// A sum that cannot be computed (malformed, standing inside its own span, a name that
// names no cell, or a summed cell that fails) sets EvalFailed after reporting the
// entry error, so that the sum cell stays as entered instead of showing a value.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "calcora/grid/grid_p.h"
#include "calcora/grid/formula_detail.h"
#include "calcora/grid/recalc_state.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora {

using formula_detail::StartsWithNoCase;

// ---------------------------------------------------------------------------
// 1. EvalSum
// ---------------------------------------------------------------------------

Real TCalcora::EvalSum(const std::string& S, Longint ACol, Longint ARow) {
  if (Cell(ACol, ARow) == nullptr) return Real();
  const auto refuse = [&] {
    d->ReportEntryError(ACol, ARow, Cell(ACol, ARow)->CellType, Cells(ACol, ARow), std::string());
    EvalFailed = true;
    return Real();
  };

  const std::string w = S.size() > 5 ? LowerCase(std::string_view(S).substr(5)) : std::string();
  const std::size_t dot = w.find('.');
  if (dot == std::string::npos || w.find(')') == std::string::npos) return refuse();
  // The second name runs up to the last character, which is normally the ")".
  const std::string first = w.substr(0, dot);
  const std::string second = dot + 1 < w.size() ? w.substr(dot + 1, w.size() - dot - 2) : "";

  Longint c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  ParseCellName(first, c1, r1);
  ParseCellName(second, c2, r2);
  if (c1 < 0 || c2 < 0) return refuse();  // a name that names no cell

  if (c1 == c2) {
    // A column sum may not stand in any row of its span, whatever its column.
    if (r1 <= ARow && ARow <= r2) return refuse();
    return SumColumn(c1, r1, r2);
  }
  // A row sum (the second name's row is not used) may not stand in any of its columns.
  if (c1 <= ACol && ACol <= c2) return refuse();
  return SumRow(r1, c1, c2);
}

// ---------------------------------------------------------------------------
// 2. SumColumn, SumRow
// ---------------------------------------------------------------------------

namespace {

// A summed text that is a number (StripNumberFormat leaves a shown number as the
// regional text-to-float conversion reads it): the evaluator would give exactly its
// value (the same correctly rounded conversion, the same overflow error) with no event
// and no message-loop turn, so it is read directly. Anything else goes through the
// evaluator, whose numbers are locale-free.
template <typename Format>
bool ReadPlainDecimal(const std::string& text, Format format, Real& value) {
  Extended v = 0;
  if (!formula_detail::ReadShownNumber(text, format, v)) return false;
  value = Real(v);
  return true;
}

}  // namespace

Real TCalcora::SumColumn(Longint Col, Longint FromRow, Longint ToRow) {
  return d->SumRun(TAxisKind::Cols, Col, FromRow, ToRow);
}

Real TCalcora::SumRow(Longint Row, Longint FromCol, Longint ToCol) {
  return d->SumRun(TAxisKind::Rows, Row, FromCol, ToCol);
}

namespace {

// sum + value as a sum adds them: Real(Extended(sum) + Extended(value)). Whole numbers
// below 2^39 add exactly in both (the result fits the real's 40-bit mantissa, which is
// what the rounding then gives back), so they are added as doubles, off the rounding's
// call: a long running sum is a chain of these.
inline Real AddSummed(Real sum, Real value) {
  constexpr double kExactBelow = 549755813888.0;  // 2^39
  const auto a = static_cast<double>(sum);
  const auto b = static_cast<double>(value);
  // In range, the round trip through a 64-bit integer tells a whole number.
  if (a > -kExactBelow && a < kExactBelow && b > -kExactBelow && b < kExactBelow &&
      a == static_cast<double>(static_cast<std::int64_t>(a)) && b == static_cast<double>(static_cast<std::int64_t>(b)))
    return std::bit_cast<Real>(a + b);
  return Real(static_cast<Extended>(sum) + static_cast<Extended>(value));
}

// The cells from `i` on that the cache knows (numbers, and cells adding nothing) added
// to `sum`, as ReadSummed would give them: nothing is read, fired or written meanwhile,
// so neither the sheet nor the cache changes during the run. The first position not
// known, or To + 1.
Longint AddKnownCells(recalc_detail::TLineCache& cache, Longint i, Longint To, Real& sum) {
  const std::uint8_t* known = cache.Known.data();
  const Real* values = cache.Value.data();
  for (; i <= To; ++i) {
    const std::uint8_t k = known[static_cast<std::size_t>(i)];
    if (k == recalc_detail::kNumber)
      sum = AddSummed(sum, values[static_cast<std::size_t>(i)]);
    else if (k != recalc_detail::kEmpty)
      break;
    cache.Sums.Remember(i, sum);
  }
  return i;
}

}  // namespace

// While the grid notes every change, the numbers read from the summed texts are kept
// (per line, by position) and so is the running sum of the last span read: a summed
// cell is read from its text once, and a span that starts where the last one started
// goes on from its running sum. Only plain numbers are kept; a text the evaluator has
// to compute is computed each time, and ends the use of the cache.
Real TCalcoraPrivate::SumRun(TAxisKind Axis, Longint Line, Longint From, Longint To) {
  if (FRecalc->Recording()) FRecalc->NoteSpan({Line, From, To, Axis});
  recalc_detail::TLineCache* cache = SumCache(Axis, Line, From, To);
  Real sum;
  for (Longint i = cache ? cache->Sums.Resume(From, To, sum) : From; i <= To; ++i) {
    // A cache is had only for a span inside the line (SumCache), so the end of the
    // grid is not reached before To.
    if (cache && (i = AddKnownCells(*cache, i, To, sum)) > To) break;
    Real value;
    const TSummed read = ReadSummed(Axis, Line, i, cache, value);
    if (read == TSummed::Failed) return sum;
    if (read == TSummed::Number) sum = AddSummed(sum, value);
    if (cache) cache->Sums.Remember(i, sum);
    if (i >= LineCount(Across(Axis)) - 1) break;  // past the grid's end
  }
  return sum;
}

recalc_detail::TLineCache* TCalcoraPrivate::SumCache(TAxisKind Axis, Longint Line, Longint From, Longint To) {
  const Longint length = LineCount(Across(Axis));
  if (From < 0 || From > To || To >= length || !FRecalc->Built() || !FRecalc->Tracks(RecalcShape()) ||
      FRecalc->SettingsChanged())
    return nullptr;
  return FRecalc->Line(Line, Axis, length);
}

TCalcoraPrivate::TSummed TCalcoraPrivate::ReadSummed(TAxisKind Axis, Longint Line, Longint At,
                                                     recalc_detail::TLineCache*& cache, Real& value) {
  const auto at = static_cast<std::size_t>(At);
  const std::uint8_t known = cache ? cache->Known[at] : recalc_detail::kUnknown;
  if (known == recalc_detail::kNumber) {
    value = cache->Value[at];
    return TSummed::Number;
  }
  if (known == recalc_detail::kEmpty) return TSummed::Nothing;
  const Longint c = Axis == TAxisKind::Cols ? Line : At;
  const Longint r = Axis == TAxisKind::Cols ? At : Line;
  const std::string& text = q->Cells(c, r);
  if (c >= q->ColCount() || !Readable(c, r) || text.empty()) {
    if (cache) cache->Known[at] = recalc_detail::kEmpty;
    return TSummed::Nothing;
  }
  // Each summed cell's text is evaluated as an expression, not merely converted. Only
  // a number loses its separators and currency symbol: any other text is evaluated as
  // shown, as an entry is ("a,1" is no reference to a1).
  const auto format = [&] {
    TCell scratch;
    return ReadRecord(c, r, scratch)->Format;
  };
  if (ReadPlainDecimal(text, format, value)) {
    if (cache) {
      cache->Value[at] = value;
      cache->Known[at] = recalc_detail::kNumber;
    }
    return TSummed::Number;
  }
  // The evaluation may give the message loop a turn, which may change anything.
  cache = nullptr;
  FRecalc->NoteEvaluated();
  if (formula_detail::RunEvaluator(*FEvaluator, text, value)) return TSummed::Number;
  if (const TCell* failed = q->Cell(c, r)) ReportEntryError(c, r, failed->CellType, q->Cells(c, r), std::string());
  EvalFailed = true;  // no partial sum is shown as if computed
  return TSummed::Failed;
}

// ---------------------------------------------------------------------------
// 3. EvalDate, EvalTime
// ---------------------------------------------------------------------------

namespace {

struct DateOrTimeForm {
  std::string_view Prefix;  // lower case
  char FieldSeparator;      // between the fields inside the parentheses
  const std::string& (*JoinSeparator)();
  bool (*Check)(std::string_view text);
};

const std::string& DateSeparator() { return Settings().DateSeparator; }
const std::string& TimeSeparator() { return Settings().TimeSeparator; }
bool IsDate(std::string_view text) {
  TDate d;
  return TryStrToDate(text, d);
}
bool IsTime(std::string_view text) {
  TTime t;
  return TryStrToTime(text, t);
}

// The text without its last character (a whole UTF-8 character, whatever it is).
std::string_view WithoutLastChar(std::string_view s) {
  if (s.empty()) return s;
  std::size_t n = s.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

std::string DateOrTimeText(const std::string& S, const DateOrTimeForm& form) {
  const std::string w = LowerCase(S);
  if (!StartsWithNoCase(w, form.Prefix)) return form.Check(w) ? w : std::string();
  const std::string_view inner = WithoutLastChar(std::string_view(w).substr(form.Prefix.size()));
  const std::size_t sep1 = inner.find(form.FieldSeparator);
  if (sep1 == std::string_view::npos) return {};
  const std::string_view rest = inner.substr(sep1 + 1);
  const std::size_t sep2 = rest.find(form.FieldSeparator);
  if (sep2 == std::string_view::npos || sep2 + 1 == rest.size()) return {};
  // The fields are joined as they stand: not trimmed, not reordered, not resolved.
  const std::string& join = form.JoinSeparator();
  std::string text(inner.substr(0, sep1));
  text += join;
  text += rest.substr(0, sep2);
  text += join;
  text += rest.substr(sep2 + 1);
  return form.Check(text) ? text : std::string();
}

}  // namespace

std::string TCalcora::EvalDate(const std::string& S) {
  return DateOrTimeText(S, {"@date(", ',', &DateSeparator, &IsDate});
}

std::string TCalcora::EvalTime(const std::string& S) {
  return DateOrTimeText(S, {"@time(", ':', &TimeSeparator, &IsTime});
}

}  // namespace calcora
