// TRecalcState: change stamps, the record of each computation's reads, the entries
// in sweep order and the summed-cell caches.
//
// Sections:
//   1. reset and rebuild of the sweep orders
//   2. changes: stamps, and the caches of summed cells that a change makes stale
//   3. recording one computation
//   4. the skip test
#include "calcora/grid/recalc_state.h"


namespace calcora::recalc_detail {

// ===== 1. reset and rebuild

void TRecalcState::Reset() {
  FBuilt = false;
  FShape = {};
  FColStamp.clear();
  FRowStamp.clear();
  FSlotOf.Reset(0);
  FSlotStamp.clear();
  FIdOf.Reset(0);
  FData.clear();
  FDeps.clear();
  FRowOrder.clear();
  FColOrder.clear();
  FFresh.clear();
  FColOrderValid = false;
  FLines.clear();
  FHintCell = ~CellKey{0};
  FHintId = kNone;
  // Open frames stay open (a computation running now ends unrecorded).
  for (std::size_t i = 0; i < FDepth; ++i) FFrames[i].Id = kNone;
}

bool TRecalcState::SettingsChanged() const { return FSettings != Settings(); }

void TRecalcState::Rebuild() {
  if (FFresh.empty()) return;
  auto byCell = [this](std::uint32_t a, std::uint32_t b) { return FData[a].Cell < FData[b].Cell; };
  // A rebuild takes the cells in store order: already sorted.
  if (!std::is_sorted(FFresh.begin(), FFresh.end(), byCell)) std::sort(FFresh.begin(), FFresh.end(), byCell);
  if (FRowOrder.empty()) {
    FRowOrder.swap(FFresh);
    FFresh.clear();
    FColOrderValid = false;
    return;
  }
  const std::size_t mid = FRowOrder.size();
  FRowOrder.insert(FRowOrder.end(), FFresh.begin(), FFresh.end());
  std::inplace_merge(FRowOrder.begin(), FRowOrder.begin() + static_cast<std::ptrdiff_t>(mid),
                     FRowOrder.end(), byCell);
  FFresh.clear();
  FColOrderValid = false;
}

std::uint32_t TRecalcState::SlotFor(CellKey cell) {
  const auto [slot, fresh] = FSlotOf.TryEmplace(cell, static_cast<std::uint32_t>(FSlotStamp.size()));
  if (fresh) FSlotStamp.push_back(0);  // watched from now on: unchanged so far
  return slot;
}

std::uint32_t TRecalcState::EntryFor(CellKey cell) {
  if (cell == FHintCell) return FHintId;
  const auto cols = static_cast<CellKey>(FShape.Cols);
  return AddEntry(cell, static_cast<Longint>(cell % cols), static_cast<Longint>(cell / cols));
}

std::uint32_t TRecalcState::AddEntry(CellKey cell, Longint col, Longint row) {
  const auto [id, fresh] = FIdOf.TryEmplace(cell, static_cast<std::uint32_t>(FData.size()));
  if (fresh) {
    TEntry& e = FData.emplace_back();
    e.Cell = cell;
    e.Col = col;
    e.Row = row;
    e.OwnSlot = SlotFor(cell);
    FFresh.push_back(id);
  }
  return id;
}

// ===== 2. changes

void TRecalcState::NoteChanged(CellKey cell, Longint col, Longint row) {
  if (!FBuilt) return;
  const std::uint64_t now = ++FClock;
  if (col >= 0 && static_cast<std::size_t>(col) < FColStamp.size())
    FColStamp[static_cast<std::size_t>(col)] = now;
  if (row >= 0 && static_cast<std::size_t>(row) < FRowStamp.size())
    FRowStamp[static_cast<std::size_t>(row)] = now;
  if (const std::uint32_t slot = FSlotOf.Find(cell); slot != kNone) FSlotStamp[slot] = now;
  if (FLines.empty()) return;
  auto forget = [this](Longint line, TAxisKind axis, Longint at) {
    const auto it = FLines.find(LineKey(line, axis));
    if (it == FLines.end()) return;
    TLineCache& l = it->second;
    if (at >= 0 && static_cast<std::size_t>(at) < l.Known.size()) l.Known[static_cast<std::size_t>(at)] = kUnknown;
    l.Sums.Cut(at);
  };
  forget(col, TAxisKind::Cols, row);
  forget(row, TAxisKind::Rows, col);
}

TLineCache* TRecalcState::Line(Longint line, TAxisKind axis, Longint length) {
  if (!FBuilt || line < 0 || length <= 0) return nullptr;
  TLineCache& l = FLines[LineKey(line, axis)];
  if (l.Known.size() != static_cast<std::size_t>(length)) {
    l.Value.assign(static_cast<std::size_t>(length), Real());
    l.Known.assign(static_cast<std::size_t>(length), kUnknown);
    l.Sums.Clear();
  }
  return &l;
}

Longint TRunningSum::Resume(Longint From, Longint To, Real& sum) {
  if (FFrom == From && FEnd >= From) {
    const Longint k = std::min(FEnd, To);
    sum = FSums[static_cast<std::size_t>(k - From)];
    FSums.resize(static_cast<std::size_t>(FEnd - From + 1));  // a cut left sums past the end
    return k + 1;
  }
  FFrom = From;
  FEnd = From - 1;
  FSums.clear();
  return From;
}

// ===== 3. recording one computation

void TRecalcState::Begin(CellKey cell) {
  if (FFrames.size() <= FDepth) FFrames.emplace_back();
  TFrame& f = FFrames[FDepth++];
  f.Refs.clear();
  f.Spans.clear();
  f.Evaluated = false;
  f.Started = FClock;
  f.Reports = FReports;
  f.Id = FBuilt ? EntryFor(cell) : kNone;
  // The sweep's hint serves this computation only: one nested in it (a handler's) finds
  // its entry, and whether the state still tracks the grid, for itself.
  FHintCell = ~CellKey{0};
  FHintId = kNone;
  if (f.Id != kNone) FData[f.Id].Settled = false;  // until it ends well
}

void TRecalcState::NoteRead(CellKey cell) {
  if (FDepth == 0 || FFrames[FDepth - 1].Id == kNone) return;
  FFrames[FDepth - 1].Refs.push_back(SlotFor(cell));
}

void TRecalcState::NoteSpan(const TSpan& span) {
  if (FDepth == 0 || FFrames[FDepth - 1].Id == kNone) return;
  FFrames[FDepth - 1].Spans.push_back(span);
}

void TRecalcState::NoteEvaluated() {
  if (FDepth > 0) FFrames[FDepth - 1].Evaluated = true;
}

void TRecalcState::End(bool settled) {
  TFrame& f = FFrames[--FDepth];
  if (f.Id == kNone || !FBuilt) return;
  TEntry& e = FData[f.Id];
  e.Started = f.Started;
  e.Ended = ++FClock;
  e.Evaluated = f.Evaluated;
  e.Settled = settled && f.Reports == FReports;
  e.Ref = kNone;
  if (f.Spans.empty() && f.Refs.size() <= 1) {
    if (!f.Refs.empty()) e.Ref = f.Refs.front();
    if (e.Deps != kNone) {
      FDeps[e.Deps].Refs.clear();
      FDeps[e.Deps].Spans.clear();
    }
    return;
  }
  if (e.Deps == kNone) {
    e.Deps = static_cast<std::uint32_t>(FDeps.size());
    FDeps.emplace_back();
  }
  TDeps& d = FDeps[e.Deps];
  d.Refs.assign(f.Refs.begin(), f.Refs.end());
  d.Spans.assign(f.Spans.begin(), f.Spans.end());
}

// ===== 4. the skip test

bool TRecalcState::DepsUnchanged(const TEntry& e) const {
  const TDeps& d = FDeps[e.Deps];
  for (std::uint32_t slot : d.Refs)
    if (FSlotStamp[slot] > e.Started) return false;
  for (const TSpan& s : d.Spans) {
    const auto& stamps = s.Axis == TAxisKind::Cols ? FColStamp : FRowStamp;
    if (s.Line < 0 || static_cast<std::size_t>(s.Line) >= stamps.size()) return false;
    if (stamps[static_cast<std::size_t>(s.Line)] > e.Started) return false;
  }
  return true;
}

}  // namespace calcora::recalc_detail
