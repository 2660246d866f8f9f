// Internal to TCalcora: the formulas translated once (the evaluator's compiled form),
// kept by their shape. Not part of the grid's interface; no Qt.
//
// A formula's key is its normalised text with every cell name of the plain spelling
// (letters of one case, then a row number without leading zeros) written as its
// offset from the formula's own cell. The key spells the text out exactly, given the
// cell and the fixed counts, so one key is one text: =a5+1 in row 5 and =a6+1 in row 6
// share one compiled form, and a text that changes finds another key (or none).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calcora/evaluator/detail/compiled.h"
#include "calcora/runtime/real.h"

namespace calcora::recalc_detail {

// A cell name in a key: this byte, one byte for the letters' case, then the column and
// row offsets, 28 bits each in four bytes of seven (every byte from 0x80 up).
inline constexpr char kCellNameMark = '\x01';
inline constexpr std::size_t kCellNameBytes = 10;

struct TCellName {
  Longint Col = 0, Row = 0;
  bool Upper = false;
};

// Decodes the name at the start of `name` (which begins with kCellNameMark) for the
// formula in (col, row).
TCellName DecodeCellName(std::string_view name, Longint col, Longint row);
// The name as it was written: its letters and row number.
void SpellCellName(const TCellName& name, int fixedCols, int fixedRows, std::string& out);

class TCompiledFormulas {
 public:
  // The compiled form of the normalised expression in (col, row), translated on first
  // sight; nullptr when the text evaluator has to compute it.
  const detail::TCompiled* Find(std::string_view normalised, Longint col, Longint row,
                                int fixedCols, int fixedRows);
  // Forgets every form; one being evaluated (a message-loop turn may clear the cache)
  // lives on until the last evaluation ends.
  void Clear() {
    if (FRunning > 0) {
      for (auto& [key, program] : FPrograms) FRetired.push_back(std::move(program));
    }
    FPrograms.clear();
    FLastKey.clear();
    FLast = nullptr;
  }
  // Brackets an evaluation of a form found here.
  void Enter() { ++FRunning; }
  void Leave() {
    if (--FRunning == 0) FRetired.clear();
  }
  std::size_t Count() const { return FPrograms.size(); }
  // What the kept forms take: keys, forms, the table's nodes and buckets.
  std::size_t Bytes() const;

 private:
  // Beyond this many shapes the table starts over: a sheet of all different formulas
  // keeps no more than this.
  static constexpr std::size_t kMaxShapes = 1u << 16;
  std::unordered_map<std::string, std::unique_ptr<detail::TCompiled>> FPrograms;
  std::string FKey;  // reused
  // The last key found and its form: a column of one shape finds it without hashing.
  std::string FLastKey;
  const detail::TCompiled* FLast = nullptr;
  int FRunning = 0;
  std::vector<std::unique_ptr<detail::TCompiled>> FRetired;
};

}  // namespace calcora::recalc_detail
