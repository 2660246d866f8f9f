// Internal to TCalcora: what the grid remembers between computations so that a
// sweep can pass over the cells whose result cannot differ from their last
// computation, and so that a summed cell's number is read from its text once.
// Not part of the grid's interface; no Qt.
//
// The rule kept here: a cell may be passed over when its last computation reported
// nothing (no type mismatch, no entry error, no refusal, not the current cell, not a
// date or time), and nothing it read has changed since: neither its own record and
// text nor the texts (and formats) of the cells it read, one by one or as @sum spans.
// Changes are noted as stamps of one clock: each cell that something read is watched
// and carries the stamp of its last change; each column and row carries the stamp of
// the last change anywhere in it (what a span checks). Anything the computation
// reads as a whole (the counts, the fixed counts, the store, ShowZeros, the regional
// settings) is the shape: when it differs, everything is forgotten and rebuilt.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "calcora/grid/cell_key.h"
#include "calcora/grid/compiled_formulas_detail.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/real.h"
#include "calcora/ui/axis.h"

namespace calcora::recalc_detail {

using CellKey = std::uint64_t;  // row * ColCount + col, in 64 bits
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// What a computation's result depends on as a whole.
struct TShape {
  Longint Cols = 0, Rows = 0;
  int FixedCols = 0, FixedRows = 0;
  std::size_t Records = 0;
  std::uint64_t Structure = 0;  // bumped by every structure change
  bool ShowZeros = false;
  friend bool operator==(const TShape&, const TShape&) = default;
};

// A run of summed cells: rows From..To of column Line, or columns of row Line.
struct TSpan {
  Longint Line = 0, From = 0, To = 0;
  TAxisKind Axis = TAxisKind::Cols;
};

// A number for each of some cells (kNone for the others): a flat table over every
// cell of a sheet up to kDenseCells cells, a hash table beyond. Building the state of
// a big sheet makes millions of these; the flat table makes them cheap.
class TCellIndex {
 public:
  static constexpr CellKey kDenseCells = CellKey{1} << 24;
  // Starts empty for a sheet of `cells` cells.
  void Reset(CellKey cells) {
    FMap.clear();
    FDense = cells <= kDenseCells;
    if (FDense) {
      FFlat.assign(static_cast<std::size_t>(cells), kNone);
    } else {
      FFlat.clear();
      FFlat.shrink_to_fit();
    }
  }
  // The number of `cell`, given `fresh` first if it has none; whether it was fresh.
  std::pair<std::uint32_t, bool> TryEmplace(CellKey cell, std::uint32_t fresh) {
    if (FDense && cell < FFlat.size()) {
      std::uint32_t& at = FFlat[static_cast<std::size_t>(cell)];
      if (at != kNone) return {at, false};
      at = fresh;
      return {fresh, true};
    }
    const auto [it, added] = FMap.try_emplace(cell, fresh);
    return {it->second, added};
  }
  std::uint32_t Find(CellKey cell) const {
    if (FDense && cell < FFlat.size()) return FFlat[static_cast<std::size_t>(cell)];
    const auto it = FMap.find(cell);
    return it == FMap.end() ? kNone : it->second;
  }

 private:
  bool FDense = false;
  std::vector<std::uint32_t> FFlat;
  std::unordered_map<CellKey, std::uint32_t> FMap;
};

// One cell holding an entry (a Formula or a CellValue), with what its last
// computation read.
struct TEntry {
  CellKey Cell = 0;
  Longint Col = 0, Row = 0;
  std::uint64_t Started = 0;  // clock when the computation began: later reads' changes count
  std::uint64_t Ended = 0;    // clock when it ended: later changes of the cell itself count
  std::uint32_t OwnSlot = kNone;
  std::uint32_t Ref = kNone;   // the one cell it read, when it read one and no span
  std::uint32_t Deps = kNone;  // index in TRecalcState::Deps when it read more
  bool Settled = false;        // may be passed over while nothing it read changed
  bool Evaluated = false;      // its computation ran the evaluator (a message-loop turn)
};

struct TDeps {
  std::vector<std::uint32_t> Refs;  // watch slots
  std::vector<TSpan> Spans;
};

// The running sum of the last span read along a line, kept position by position from
// the span's start up to the last position still valid.
class TRunningSum {
 public:
  // Where a span From..To starts reading: a span that starts where the kept one did
  // goes on from the kept sum (put into `sum`) at min(end, To); any other starts the
  // kept sum over at From.
  Longint Resume(Longint From, Longint To, Real& sum);
  // The running sum up to position At, the next one read.
  void Remember(Longint At, Real Sum) {
    FSums.push_back(Sum);
    FEnd = At;
  }
  // The cell at position At changed: the sums from there on are void.
  void Cut(Longint At) {
    if (At >= FFrom && At <= FEnd) FEnd = At - 1;
  }
  void Clear() {
    FFrom = -1;
    FEnd = -1;
    FSums.clear();
  }

 private:
  Longint FFrom = -1;
  Longint FEnd = -1;        // last position whose running sum is kept
  std::vector<Real> FSums;  // FSums[i - FFrom]: the running sum up to position i
};

// The numbers of the summed cells of one column (or row), by position along it, and
// the running sum of the last span read.
inline constexpr std::uint8_t kUnknown = 0;  // read the cell
inline constexpr std::uint8_t kNumber = 1;   // Value holds the number its text reads as
inline constexpr std::uint8_t kEmpty = 2;    // no record or an empty text: adds nothing

struct TLineCache {
  std::vector<Real> Value;
  std::vector<std::uint8_t> Known;  // kUnknown, kNumber or kEmpty
  TRunningSum Sums;
};

class TRecalcState {
 public:
  // Whether anything is tracked (until a Reset).
  bool Built() const { return FBuilt; }
  // Whether the state describes the grid of this shape and settings.
  bool Tracks(const TShape& shape) const { return FBuilt && shape == FShape; }
  // Forgets everything; nothing is tracked until the next Prepare.
  void Reset();
  // Before a skipping sweep: (re)builds the entries from `eachEntry(add)`, which calls
  // add(key, col, row) for each cell holding an entry, when the shape or settings changed, then
  // takes in the cells whose first computation came since the last sweep. Answers the
  // entry ids in sweep order.
  template <typename EachEntry>
  const std::vector<std::uint32_t>& Prepare(const TShape& shape, bool byRows, EachEntry eachEntry);

  // --- changes
  // The text, format, type or entry of the cell changed.
  void NoteChanged(CellKey cell, Longint col, Longint row);
  // The cell was given an entry outside its own computation: a sweep must visit it.
  void NoteEntry(CellKey cell) {
    if (FBuilt) EntryFor(cell);
  }

  // --- one computation (nested ones each have their own frame)
  void Begin(CellKey cell);
  void NoteRead(CellKey cell);
  void NoteSpan(const TSpan& span);
  void NoteEvaluated();
  // An event fired (or would have, with a handler): nothing recorded is settled.
  void NoteReport() { ++FReports; }
  // Ends the innermost computation; `settled` when its result is a fixpoint that
  // depends on what was read only. A computation left by an error ends unsettled.
  void End(bool settled);
  bool Recording() const { return FDepth > 0; }

  // --- the sweep
  TEntry& Entry(std::uint32_t id) { return FData[id]; }
  bool CanSkip(const TEntry& e) const {
    // The common case inline (a sweep asks for every entry): settled, itself unchanged,
    // reading one cell or none.
    if (!e.Settled || FSlotStamp[e.OwnSlot] > e.Ended) return false;
    if (e.Ref != kNone && FSlotStamp[e.Ref] > e.Started) return false;
    return e.Deps == kNone || DepsUnchanged(e);
  }
  // Cells computed for the first time since Prepare (a sweep visits none of them).
  std::size_t FreshCount() const { return FFresh.size(); }
  void HintSweepEntry(CellKey cell, std::uint32_t id) { FHintCell = cell, FHintId = id; }
  // Whether the skipping sweep is about to compute `cell` (until its computation
  // begins): the state tracks the grid's shape then, as the sweep checked before it.
  bool Sweeping(CellKey cell) const { return FBuilt && cell == FHintCell; }
  // Room for `entries` cells holding entries, before a rebuild adds them.
  void Reserve(std::size_t entries) {
    FData.reserve(entries);
    FFresh.reserve(entries);
    FSlotStamp.reserve(entries);
  }
  Longint Cols() const { return FShape.Cols; }

  // Whether the regional settings differ from those the state was built with.
  bool SettingsChanged() const;

  // --- summed cells
  // The cache of the line (nullptr when nothing is tracked).
  TLineCache* Line(Longint line, TAxisKind axis, Longint length);

  // --- compiled formulas: kept across Reset (a key is one text whatever the sheet).
  TCompiledFormulas& Formulas() { return FFormulas; }

 private:
  struct TFrame {
    std::uint32_t Id = kNone;
    std::uint64_t Started = 0;
    std::uint64_t Reports = 0;
    bool Evaluated = false;
    std::vector<std::uint32_t> Refs;
    std::vector<TSpan> Spans;
  };
  bool DepsUnchanged(const TEntry& e) const;
  std::uint32_t SlotFor(CellKey cell);
  std::uint32_t EntryFor(CellKey cell);
  // EntryFor of a cell whose position is known (a rebuild's, in store order).
  std::uint32_t AddEntry(CellKey cell, Longint col, Longint row);
  void Rebuild();
  static std::uint64_t LineKey(Longint line, TAxisKind axis) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(line)) << 1) | (axis == TAxisKind::Cols ? 1u : 0u);
  }

  bool FBuilt = false;
  TShape FShape;
  FormatSettings FSettings;
  std::uint64_t FClock = 1;
  std::uint64_t FReports = 0;
  std::vector<std::uint64_t> FColStamp, FRowStamp;
  TCellIndex FSlotOf;
  std::vector<std::uint64_t> FSlotStamp;
  TCellIndex FIdOf;
  std::vector<TEntry> FData;
  std::vector<TDeps> FDeps;
  std::vector<std::uint32_t> FRowOrder, FColOrder, FFresh;
  bool FColOrderValid = false;
  std::vector<TFrame> FFrames;  // FFrames[0..FDepth) are open; the rest are kept for reuse
  std::size_t FDepth = 0;
  CellKey FHintCell = ~CellKey{0};
  std::uint32_t FHintId = kNone;
  std::unordered_map<std::uint64_t, TLineCache> FLines;
  TCompiledFormulas FFormulas;
};

template <typename EachEntry>
const std::vector<std::uint32_t>& TRecalcState::Prepare(const TShape& shape, bool byRows,
                                                        EachEntry eachEntry) {
  if (!Tracks(shape) || SettingsChanged()) {
    Reset();
    FShape = shape;
    FSettings = Settings();
    FBuilt = true;
    FColStamp.assign(static_cast<std::size_t>(shape.Cols), 0);
    FRowStamp.assign(static_cast<std::size_t>(shape.Rows), 0);
    const CellKey cells = static_cast<CellKey>(shape.Cols) * static_cast<CellKey>(shape.Rows);
    FSlotOf.Reset(cells);
    FIdOf.Reset(cells);
    const auto cols = static_cast<CellKey>(shape.Cols);
    eachEntry([this, cols](CellKey key, Longint col, Longint row) {
      // The position is the key's unless the store's columns are not the grid's.
      if (CellKeyOf(col, row, cols) == key) {
        AddEntry(key, col, row);
      } else {
        EntryFor(key);
      }
    });
  }
  Rebuild();
  if (byRows) return FRowOrder;
  if (!FColOrderValid) {
    FColOrder = FRowOrder;
    const auto cols = static_cast<CellKey>(FShape.Cols);
    const TColumnMajor<CellKey> byColumn{cols};
    std::stable_sort(FColOrder.begin(), FColOrder.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return byColumn(FData[a].Cell, FData[b].Cell); });
    FColOrderValid = true;
  }
  return FColOrder;
}

}  // namespace calcora::recalc_detail
