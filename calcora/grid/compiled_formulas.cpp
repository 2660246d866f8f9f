// A formula cell's evaluation through its compiled form.
//
// Sections:
//   1. keys: cell names as offsets from the formula's cell, and back
//   2. the cache of compiled forms
//   3. EvaluateFormula: the compiled form with the grid's names, else the text evaluator
//
// Call flow: ComputeExpression -> EvaluateFormula -> TCompiledFormulas::Find (-> the
//   key -> detail::Compile on first sight) -> detail::RunCompiled -> TCellReader ->
//   ReadCellNumber (the grid's OnGetVariable, without parsing the name); a text the
//   compiled form leaves alone, or evaluator handlers replaced by the host ->
//   formula_detail::RunEvaluator.
#include <cstdint>

#include "calcora/grid/compiled_formulas_detail.h"
#include "calcora/grid/formula_detail.h"
#include "calcora/grid/grid_p.h"
#include "calcora/runtime/text.h"

namespace calcora {

namespace recalc_detail {

// ===== 1. keys

namespace {

constexpr std::int32_t kOffsetBias = 1 << 27;  // offsets within +-2^27 are kept
constexpr int kMaxLetters = 4;
constexpr int kMaxDigits = 9;

constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
// Characters that end an operand: operators and parentheses.
constexpr bool EndsOperand(char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '^': case '%': case '!':
    case '=': case '>': case '<': case '(': case ')':
      return true;
    default:
      return false;
  }
}

char* PutOffset(char* key, std::int32_t offset) {
  const auto v = static_cast<std::uint32_t>(offset + kOffsetBias);
  for (int shift = 21; shift >= 0; shift -= 7) *key++ = static_cast<char>(0x80 | ((v >> shift) & 0x7F));
  return key;
}

std::int32_t GetOffset(std::string_view bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 7) | (static_cast<unsigned char>(bytes[i]) & 0x7F);
  return static_cast<std::int32_t>(v) - kOffsetBias;
}

// The cell name of plain spelling that starts at text[i], if any: its length, column
// offset (A = 0), row number and case.
struct TPlainName {
  std::size_t Length = 0;
  std::int64_t Column = 0, Row = 0;
  bool Upper = false;
};

bool PlainNameAt(std::string_view text, std::size_t i, TPlainName& out) {
  if (i > 0 && !EndsOperand(text[i - 1])) return false;  // inside an operand: 2a1
  std::size_t j = i;
  const bool upper = IsUpper(text[i]);
  std::int64_t column = 0;
  while (j < text.size() && IsLetter(text[j])) {
    if (IsUpper(text[j]) != upper || j - i >= kMaxLetters) return false;
    column = column * 26 + ((text[j] | 0x20) - 'a' + 1);
    ++j;
  }
  if (j == i || j == text.size() || text[j] < '1' || text[j] > '9') return false;
  std::int64_t row = 0;
  const std::size_t digits = j;
  while (j < text.size() && IsDigitChar(text[j])) {
    if (j - digits >= kMaxDigits) return false;
    row = row * 10 + (text[j] - '0');
    ++j;
  }
  if (j < text.size() && !EndsOperand(text[j])) return false;
  out = {j - i, column - 1, row, upper};
  return true;
}

// The key of `text` in (col, row); false when the text holds bytes of the key's own
// marks (it is then left to the text evaluator).
bool BuildKey(std::string_view text, Longint col, Longint row, int fixedCols, int fixedRows,
              std::string& key) {
  // Written into room enough for the longest key (every name of two characters grows
  // to kCellNameBytes), then taken in one piece.
  constexpr std::size_t kRoom = (detail::TExprText::MaxBytes / 2 + 1) * kCellNameBytes;
  if (text.size() > detail::TExprText::MaxBytes) return false;
  char room[kRoom];
  char* at = room;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == kCellNameMark || c == '\x02') return false;
    TPlainName name;
    if (IsLetter(c) && PlainNameAt(text, i, name)) {
      const std::int64_t dc = fixedCols + name.Column - col;
      const std::int64_t dr = fixedRows + name.Row - 1 - row;
      if (dc > -kOffsetBias && dc < kOffsetBias && dr > -kOffsetBias && dr < kOffsetBias) {
        *at++ = kCellNameMark;
        *at++ = static_cast<char>(0x80 | (name.Upper ? 1 : 0));
        at = PutOffset(at, static_cast<std::int32_t>(dc));
        at = PutOffset(at, static_cast<std::int32_t>(dr));
        i += name.Length;
        continue;
      }
    }
    *at++ = c;
    ++i;
  }
  key.assign(room, static_cast<std::size_t>(at - room));
  return true;
}

}  // namespace

TCellName DecodeCellName(std::string_view name, Longint col, Longint row) {
  return {col + GetOffset(name.substr(2, 4)), row + GetOffset(name.substr(6, 4)),
          (static_cast<unsigned char>(name[1]) & 1) != 0};
}

void SpellCellName(const TCellName& name, int fixedCols, int fixedRows, std::string& out) {
  char letters[8];
  int n = 0;
  for (std::int64_t v = std::int64_t{name.Col} - fixedCols + 1; v > 0; v = (v - 1) / 26)
    letters[n++] = static_cast<char>((name.Upper ? 'A' : 'a') + (v - 1) % 26);
  while (n > 0) out += letters[--n];
  out += std::to_string(std::int64_t{name.Row} - fixedRows + 1);
}

// ===== 2. the cache

const detail::TCompiled* TCompiledFormulas::Find(std::string_view normalised, Longint col, Longint row,
                                                 int fixedCols, int fixedRows) {
  if (!BuildKey(normalised, col, row, fixedCols, fixedRows, FKey)) return nullptr;
  if (!FLastKey.empty() && FKey == FLastKey) return FLast;
  if (const auto it = FPrograms.find(FKey); it != FPrograms.end()) {
    FLastKey = FKey;
    return FLast = it->second.get();
  }
  if (FPrograms.size() >= kMaxShapes) Clear();
  // Kept also when refused (nullptr), so that the refusal is not worked out again.
  auto& slot = FPrograms[FKey];
  slot = detail::Compile(FKey, normalised.size());
  FLastKey = FKey;
  return FLast = slot.get();
}

std::size_t TCompiledFormulas::Bytes() const {
  // A node holds the pair and the next pointer (and, in libstdc++, the hash).
  constexpr std::size_t kNode = sizeof(void*) + sizeof(std::size_t) +
                                sizeof(std::pair<const std::string, std::unique_ptr<detail::TCompiled>>);
  std::size_t n = sizeof *this + FPrograms.bucket_count() * sizeof(void*);
  for (const auto& [key, program] : FPrograms) {
    n += kNode + (key.capacity() > 15 ? key.capacity() + 1 : 0);
    if (program) n += program->Bytes();
  }
  return n;
}

}  // namespace recalc_detail

// ===== 3. EvaluateFormula

namespace {

// The grid's answers to the names of a compiled formula in (Col, Row).
class TCellReader final : public detail::TCompiledReader {
 public:
  // The key was made with the fixed counts of now; a message-loop turn may change them
  // before a name is read, and the name then means what its letters mean by then.
  TCellReader(TCalcoraPrivate& grid, Longint col, Longint row)
      : FGrid(grid), FCol(col), FRow(row), FFixedCols(grid.q->FixedCols()), FFixedRows(grid.q->FixedRows()) {}

  bool Read(std::string_view name, Real& value) override {
    const std::size_t at = SignLength(name);
    if (name.size() > at && name[at] == recalc_detail::kCellNameMark) {
      const recalc_detail::TCellName cell = recalc_detail::DecodeCellName(name.substr(at), FCol, FRow);
      const Longint col = cell.Col - FFixedCols + FGrid.q->FixedCols();
      const Longint row = cell.Row - FFixedRows + FGrid.q->FixedRows();
      return FGrid.ReadCellNumber(col, row, at == 1 && name[0] == '-', value);
    }
    bool accepted = false;
    FName.assign(name);
    FGrid.GetCellVariable(FName, value, accepted);
    return accepted;
  }

  void ShownName(std::string_view name, std::string& out) override {
    const std::size_t at = SignLength(name);
    if (name.size() <= at || name[at] != recalc_detail::kCellNameMark) {
      out.assign(name);
      return;
    }
    out.assign(name.substr(0, at));
    recalc_detail::SpellCellName(recalc_detail::DecodeCellName(name.substr(at), FCol, FRow),
                                 FFixedCols, FFixedRows, out);
  }

 private:
  static std::size_t SignLength(std::string_view name) {
    return !name.empty() && (name[0] == '-' || name[0] == '+') ? 1 : 0;
  }
  TCalcoraPrivate& FGrid;
  Longint FCol, FRow;
  int FFixedCols, FFixedRows;
  std::string FName;
};

}  // namespace

bool TCalcoraPrivate::OwnEvaluatorHandlers() const {
  return FEvaluator->OnGetVariable.target<TVariableHandler>() != nullptr &&
         FEvaluator->OnError.target<TErrorHandler>() != nullptr;
}

bool TCalcoraPrivate::EvaluateFormula(Longint ACol, Longint ARow, std::string_view expression, Real& value) {
  // A host's own handlers may answer anything for a name: they get the text evaluator.
  if (FTextFormulas || !OwnEvaluatorHandlers())
    return formula_detail::RunEvaluator(*FEvaluator, expression, value);
  detail::TExprText normalised;
  detail::NormaliseExpression(expression, normalised);
  recalc_detail::TCompiledFormulas& forms = FRecalc->Formulas();
  const detail::TCompiled* program = forms.Find(normalised.View(), ACol, ARow, q->FixedCols(), q->FixedRows());
  if (program == nullptr) return formula_detail::RunEvaluator(*FEvaluator, expression, value);
  struct Running {
    recalc_detail::TCompiledFormulas& Forms;
    ~Running() {
      EvalFailed = false;
      Forms.Leave();
    }
  } running{forms};
  forms.Enter();
  EvalFailed = false;
  TCellReader reader(*this, ACol, ARow);
  detail::RunCompiled(*program, *FEvaluator, normalised.View(), reader);
  value = FEvaluator->Value;
  return !EvalFailed && !FEvaluator->ErrorFlag;
}

}  // namespace calcora
