// Cell addressing and the grid's answers to its evaluator.
//
// Sections:
//   1. the program-wide flags
//   2. StripNumberFormat: a displayed number back to plain number text
//   3. ParseCellName: a cell name to (Col, Row)
//   4. evaluator handlers: GetCellVariable, NoteEvaluatorError
//   5. ReportEntryError: OnCellEntryError for one cell
//
// Call flow: CalculateCell / SumColumn / SumRow -> TFigura::Evaluate ->
//   GetCellVariable (per name) -> ParseCellName -> Cells -> StripNumberFormat
//   -> text-to-float; a failing evaluation -> NoteEvaluatorError (EvalFailed);
//   the caller then -> ReportEntryError -> OnCellEntryError.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "calcora/grid/formula_detail.h"
#include "calcora/grid/grid_accessible.h"
#include "calcora/grid/grid_p.h"
#include "calcora/grid/recalc_state.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"
#include "calcora/ui/events.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. Program-wide flags
// ---------------------------------------------------------------------------

bool DeletingColumn = false;
bool EntryRefused = false;
bool EvalFailed = false;
bool Recalculating = false;

// ---------------------------------------------------------------------------
// 2. StripNumberFormat
// ---------------------------------------------------------------------------

namespace {

// A regional symbol to remove: one UTF-8 character, recognised by its first byte first.
struct Removed {
  explicit Removed(std::string_view symbol) : Text(symbol), Lead(symbol.empty() ? 0 : symbol[0]) {}
  bool At(std::string_view text, std::size_t pos) const {
    return !Text.empty() && text[pos] == Lead && text.compare(pos, Text.size(), Text) == 0;
  }
  std::string_view Text;
  char Lead;
};

// Every thousands separator and every first character of the currency string removed;
// for ffCurrency also the parentheses, a parenthesised text becoming negative.
std::string StripSymbols(const std::string& Text, TFloatFormat Format) {
  const FormatSettings& fs = Settings();
  const Removed thousands(FirstCharacter(fs.ThousandSeparator));
  const Removed currency(FirstCharacter(fs.CurrencyString));
  const bool isCurrency = Format == ffCurrency;

  std::string out(Text.size() + 1, '\0');  // written in place, then cut to length
  char* at = out.data();
  if (isCurrency && !Text.empty() && Text.front() == '(' && Text.back() == ')') *at++ = '-';
  std::size_t i = 0;
  while (i < Text.size()) {
    if (thousands.At(Text, i)) {
      i += thousands.Text.size();
    } else if (currency.At(Text, i)) {
      i += currency.Text.size();
    } else {
      const char c = Text[i++];
      if (!(isCurrency && (c == '(' || c == ')'))) *at++ = c;
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

}  // namespace

std::string StripNumberFormat(const std::string& Text, TFloatFormat Format) {
  // A number as the grid shows it, or as it is typed, in the regional settings: its
  // plain text. The separators are taken out only where they group the digits, and the
  // whole currency string, so what the grid wrote reads back in every locale.
  std::string plain;
  if (TryReadRegionalNumber(Text, Format == ffCurrency, plain)) {
    const std::size_t blanks = Text.find_first_not_of(' ');  // leading blanks stay as typed
    return blanks == 0 ? plain : Text.substr(0, blanks) + plain;
  }
  // Any other text loses its symbols, but never becomes a number by it: where "."
  // groups digits, 1.5 is no number and must not read as 15.
  std::string stripped = StripSymbols(Text, Format);
  Extended ignored = 0;
  if (TryStrToFloat(stripped, ignored)) return Text;
  return stripped;
}

// ---------------------------------------------------------------------------
// 3. ParseCellName
// ---------------------------------------------------------------------------

namespace {

constexpr std::int64_t kBeyondAnyGrid = std::int64_t{1} << 32;

// Positional column letters: A..Z = 0..25, AA = 26, AZ = 51, BA = 52, ...
// Answers -1 for an empty letter part or one holding anything but letters.
std::int64_t ColumnOffset(std::string_view letters) {
  if (letters.empty()) return -1;
  std::int64_t number = 0;  // bijective base 26: A = 1 .. Z = 26
  for (char ch : letters) {
    const char c = UpCase(ch);
    if (c < 'A' || c > 'Z') return -1;
    // Past the 32-bit range every further letter keeps the column outside the grid.
    if (number < kBeyondAnyGrid) number = number * 26 + (c - 'A' + 1);
  }
  return number - 1;
}

// The row number of the digit part: a whole decimal number, leading zeros allowed.
// Anything else raises the platform's integer conversion error.
Longint RowNumber(std::string_view digits) {
  if (digits.size() <= 9) {
    Longint n = 0;
    bool plain = true;
    for (char c : digits) {
      if (c < '0' || c > '9') {
        plain = false;
        break;
      }
      n = n * 10 + (c - '0');
    }
    if (plain) return n;
  }
  return StrToInt(UpperCase(digits));
}

Longint ClampToLongint(std::int64_t v) {
  if (v > std::numeric_limits<Longint>::max()) return std::numeric_limits<Longint>::max();
  if (v < std::numeric_limits<Longint>::min()) return std::numeric_limits<Longint>::min();
  return static_cast<Longint>(v);
}

}  // namespace

void TCalcora::ParseCellName(const std::string& Name, Longint& Col, Longint& Row) const {
  const std::size_t firstDigit = Name.find_first_of("0123456789");
  const std::int64_t offset =
      firstDigit == std::string::npos
          ? -1
          : ColumnOffset(std::string_view(Name).substr(0, firstDigit));
  if (offset < 0) {
    // Not a cell name: a position outside every grid.
    Col = -1;
    Row = -1;
    return;
  }
  const Longint n = RowNumber(std::string_view(Name).substr(firstDigit));
  Col = ClampToLongint(FixedCols() + offset);
  Row = ClampToLongint(std::int64_t{FixedRows()} + n - 1);
}

// ---------------------------------------------------------------------------
// 4. Evaluator handlers
// ---------------------------------------------------------------------------

void TCalcoraPrivate::GetCellVariable(const std::string& VarName, Real& VarVal, bool& Accpt) {
  bool negative = false;
  std::size_t start = 0;
  if (!VarName.empty() && (VarName[0] == '-' || VarName[0] == '+')) {
    negative = VarName[0] == '-';
    start = 1;
  }
  Longint c = 0;
  Longint r = 0;
  q->ParseCellName(start == 0 ? VarName : VarName.substr(start), c, r);
  Accpt = ReadCellNumber(c, r, negative, VarVal);
}

bool TCalcoraPrivate::ReadCellNumber(Longint c, Longint r, bool negative, Real& VarVal) {
  if (!InGrid(c, r)) return false;
  if (FRecalc->Recording())
    FRecalc->NoteRead(static_cast<recalc_detail::CellKey>(r) *
                          static_cast<recalc_detail::CellKey>(q->ColCount()) +
                      static_cast<recalc_detail::CellKey>(c));
  const std::string& text = q->Cells(c, r);
  VarVal = Real();
  if (text.empty() || !Readable(c, r)) return true;
  // A text that is no number, or a number beyond the real range, counts as 0.
  Extended v = 0;
  const auto format = [&] {
    TCell scratch;
    return ReadRecord(c, r, scratch)->Format;
  };
  if (!formula_detail::ReadShownNumber(text, format, v)) return true;
  try {
    const Real value(negative ? -v : v);
    VarVal = value;
  } catch (const EPlatformError&) {
  }
  return true;
}

void TCalcoraPrivate::NoteEvaluatorError(std::int16_t /*Errnum*/, const std::string& Errtext) {
  // The grid reports the failure itself once the evaluation has returned.
  EvalFailed = true;
  FEvaluatorMessage = Errtext;
}

// ---------------------------------------------------------------------------
// 5. ReportEntryError
// ---------------------------------------------------------------------------

void TCalcoraPrivate::ReportEntryError(Longint ACol, Longint ARow, Tctype CellType,
                                const std::string& Contents, const std::string& NewContents) {
  if (q->Cell(ACol, ARow) == nullptr) return;
  FRecalc->NoteReport();  // also unhandled: a sweep never passes over a failing cell
  NoteEntryFailure(ACol, ARow, FailureMessage(CellType, Contents, std::exchange(FEvaluatorMessage, {})));
  NotifyAccessibleEntryError(*q, ACol, ARow);  // a screen reader reads the mark's message
  // A copy: the handler may change the sheet, and so the text the argument refers to.
  const std::string contents = Contents;
  // The signal, sent after the event, is queued before it: its cell follows what the
  // handler does to the sheet.
  NoteEntrySignal(TPendingSignal::TKind::EntryError, ACol, ARow, contents);
  if (!q->OnCellEntryError) return;
  std::string replacement = CutText(NewContents);
  Fire(q->OnCellEntryError, ACol, ARow, CellType, contents, replacement);
  if (replacement.empty()) return;
  TCell* cell = q->Cell(ACol, ARow);
  if (cell == nullptr) return;
  PutEntryTexts(*cell, ACol, ARow, replacement);
  NotifyAccessibleEntryError(*q, ACol, ARow);  // the replacement stands for the entry
}

void TCalcoraPrivate::PutEntryTexts(TCell& Cell, Longint Col, Longint Row, const std::string& Text) {
  TouchCell(Col, Row);
  // Cut as the grid cuts the text it shows, so that the three stay equal.
  const std::string text = CutText(Text);
  Cell.CellValue = text;
  Cell.Formula = text;
  NoteEntryWritten(Col, Row);
  q->SetCells(Col, Row, text);
}

}  // namespace calcora
