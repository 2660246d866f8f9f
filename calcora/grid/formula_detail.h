// Internal to the formula calculation of TCalcora: what formula.cpp and
// sheet_functions.cpp share. Not part of the grid's interface.
#pragma once

#include <string>
#include <string_view>

#include "calcora/grid/cell.h"
#include "calcora/evaluator/evaluator.h"
#include "calcora/grid/grid.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/real.h"

namespace calcora::formula_detail {

// Evaluates `expression` with the grid's evaluator. Answers false when the evaluation
// failed, whether it reported its error (EvalFailed) or failed without a report (a
// right operand that is a sign alone). EvalFailed is false again afterwards, however
// the evaluation ends. Platform errors leave as exceptions.
bool RunEvaluator(TFigura& evaluator, std::string_view expression, Real& value);

// `value` in the cell's format: FloatToStrF with precision 18 and the cell's decimals.
std::string FormatValue(const TCell& cell, Real value);
// The same written into `out`, which keeps its room.
void FormatValueInto(std::string& out, const TCell& cell, Real value);

// The number a cell's text reads as (StripNumberFormat in the cell's format, then
// TryStrToFloat); false for a text that is no number, `value` then left alone. The
// plainest form (digits, separators where they group, the point) is read in one pass,
// without the format: `format()` gives it for the others.
template <typename Format>
bool ReadShownNumber(const std::string& text, Format format, Extended& value) {
  bool grouped = false;
  return TryReadPlainRegionalNumber(text, value, grouped) || TryStrToFloat(StripNumberFormat(text, format()), value);
}

// Whether `text` begins with `lowerPrefix`, ASCII letters compared without case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

}  // namespace calcora::formula_detail
