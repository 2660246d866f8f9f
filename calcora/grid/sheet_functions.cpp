// The sheet functions the grid computes itself: @sum(, @date(, @time(.
//
// Sections:
//   1. EvalSum: the range of a sum and its refusals
//   2. SumColumn, SumRow: the walk over the summed cells (SumRun)
//   3. EvalDate, EvalTime: a date or time text from three fields
//
// Call flow: CalculateCell -> EvalSum -> ParseCellName (both names) ->
//   SumColumn | SumRow -> SumRun -> ReadPlainDecimal | RunEvaluator (each summed text);
//   CalculateCell -> EvalDate | EvalTime -> DateOrTimeText -> TryStrToDate | TryStrToTime.
//
// A sum that cannot be computed (malformed, standing inside its own span, a name that
// names no cell, or a summed cell that fails) sets EvalFailed after reporting the
// entry error, so that the sum cell stays as entered instead of showing a value.
#include <algorithm>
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

// A summed text that is a plain decimal number (an optional "-", digits, at most one
// "."): the evaluator would give exactly its value (the same correctly rounded
// conversion, the same overflow error) with no event and no message-loop turn, so it
// is read directly. Anything else goes through the evaluator.
bool ReadPlainDecimal(std::string_view s, Real& value) {
  bool digit = false;
  bool point = false;
  for (std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      digit = true;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  Extended v = 0;
  if (!digit || !TryPlainNumber(s, v)) return false;
  value = Real(v);
  return true;
}

}  // namespace

Real TCalcora::SumColumn(Longint Col, Longint FromRow, Longint ToRow) {
  return d->SumRun(Col, FromRow, ToRow, true);
}

Real TCalcora::SumRow(Longint Row, Longint FromCol, Longint ToCol) {
  return d->SumRun(Row, FromCol, ToCol, false);
}

Real TCalcoraPrivate::SumRun(Longint Line, Longint From, Longint To, bool AlongColumn) {
  if (FRecalc->Recording()) FRecalc->NoteSpan({Line, From, To, AlongColumn});
  // While the grid notes every change, the numbers read from the summed texts are
  // kept (per line, by position) and so is the running sum of the last span read:
  // a summed cell is read from its text once, and a span that starts where the last
  // one started goes on from its running sum. Only plain numbers are kept; a text the
  // evaluator has to compute is computed each time, and ends the use of the cache.
  const Longint length = AlongColumn ? q->RowCount() : q->ColCount();
  recalc_detail::TLineCache* cache = nullptr;
  if (From >= 0 && From <= To && To < length && FRecalc->Built() && FRecalc->Tracks(RecalcShape()) &&
      !FRecalc->SettingsChanged())
    cache = FRecalc->Line(Line, AlongColumn, length);

  Real sum;
  Longint i = From;
  bool folding = cache != nullptr;
  if (cache && cache->FoldFrom == From && cache->FoldEnd >= From) {
    const Longint k = std::min(cache->FoldEnd, To);
    sum = cache->Fold[static_cast<std::size_t>(k - From)];
    cache->Fold.resize(static_cast<std::size_t>(cache->FoldEnd - From + 1));  // a change cut it
    i = k + 1;
  } else if (cache) {
    cache->FoldFrom = From;
    cache->FoldEnd = From - 1;
    cache->Fold.clear();
  }
  for (; i <= To; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const std::uint8_t known = cache ? cache->Known[at] : recalc_detail::kUnknown;
    const Longint c = AlongColumn ? Line : i;
    const Longint r = AlongColumn ? i : Line;
    const TCell* cell = known == recalc_detail::kUnknown ? q->Cell(c, r) : nullptr;
    const std::string& text = known == recalc_detail::kUnknown ? q->Cells(c, r) : q->Cells(-1, -1);
    if (known == recalc_detail::kUnknown && (cell == nullptr || text.empty()) && cache)
      cache->Known[at] = recalc_detail::kEmpty;
    if (known == recalc_detail::kNumber || (cell != nullptr && !text.empty())) {
      Real value;
      if (known == recalc_detail::kNumber) {
        value = cache->Value[at];
      } else {
        // Each summed cell's text is evaluated as an expression, not merely converted.
        const std::string expression = StripNumberFormat(text, cell->Format);
        if (ReadPlainDecimal(expression, value)) {
          if (cache) {
            cache->Value[at] = value;
            cache->Known[at] = recalc_detail::kNumber;
          }
        } else {
          // The evaluation may give the message loop a turn, which may change anything.
          cache = nullptr;
          folding = false;
          FRecalc->NoteEvaluated();
          if (!formula_detail::RunEvaluator(*FEvaluator, expression, value)) {
            const TCell* failed = q->Cell(c, r);
            if (failed != nullptr) {
              ReportEntryError(c, r, failed->CellType, q->Cells(c, r), std::string());
            }
            EvalFailed = true;  // no partial sum is shown as if computed
            return sum;
          }
        }
      }
      sum = Real(static_cast<Extended>(sum) + static_cast<Extended>(value));
    }
    if (folding) {
      recalc_detail::TLineCache& l = *cache;
      l.Fold.push_back(sum);
      l.FoldEnd = i;
    }
    if (i >= (AlongColumn ? q->RowCount() : q->ColCount()) - 1) break;  // past the grid's end
  }
  return sum;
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
