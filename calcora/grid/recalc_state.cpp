// TRecalcState: change stamps, the record of each computation's reads, the entries
// in sweep order and the summed-cell caches.
//
// Sections:
//   1. reset and rebuild of the sweep orders
//   2. changes: stamps, and the caches of summed cells that a change makes stale
//   3. recording one computation
//   4. the skip test
#include "calcora/grid/recalc_state.h"

#include <tuple>

namespace calcora::recalc_detail {

// ===== 1. reset and rebuild

void TRecalcState::Reset() {
  built_ = false;
  shape_ = {};
  colStamp_.clear();
  rowStamp_.clear();
  slotOf_.clear();
  slotStamp_.clear();
  idOf_.clear();
  data_.clear();
  deps_.clear();
  rowOrder_.clear();
  colOrder_.clear();
  fresh_.clear();
  colOrderValid_ = false;
  lines_.clear();
  hintCell_ = ~CellKey{0};
  hintId_ = kNone;
  // Open frames stay open (a computation running now ends unrecorded).
  for (std::size_t i = 0; i < depth_; ++i) frames_[i].Id = kNone;
}

bool TRecalcState::SettingsChanged() const { return settings_ != Settings(); }

void TRecalcState::Rebuild() {
  if (fresh_.empty()) return;
  auto byCell = [this](std::uint32_t a, std::uint32_t b) { return data_[a].Cell < data_[b].Cell; };
  std::sort(fresh_.begin(), fresh_.end(), byCell);
  const std::size_t mid = rowOrder_.size();
  rowOrder_.insert(rowOrder_.end(), fresh_.begin(), fresh_.end());
  std::inplace_merge(rowOrder_.begin(), rowOrder_.begin() + static_cast<std::ptrdiff_t>(mid),
                     rowOrder_.end(), byCell);
  fresh_.clear();
  colOrderValid_ = false;
}

std::uint32_t TRecalcState::SlotFor(CellKey cell) {
  const auto [it, fresh] = slotOf_.try_emplace(cell, static_cast<std::uint32_t>(slotStamp_.size()));
  if (fresh) slotStamp_.push_back(0);  // watched from now on: unchanged so far
  return it->second;
}

std::uint32_t TRecalcState::EntryFor(CellKey cell) {
  if (cell == hintCell_) return hintId_;
  const auto [it, fresh] = idOf_.try_emplace(cell, static_cast<std::uint32_t>(data_.size()));
  if (fresh) {
    TEntry e;
    e.Cell = cell;
    e.Col = static_cast<Longint>(cell % static_cast<CellKey>(shape_.Cols));
    e.Row = static_cast<Longint>(cell / static_cast<CellKey>(shape_.Cols));
    e.OwnSlot = SlotFor(cell);
    data_.push_back(e);
    fresh_.push_back(it->second);
  }
  return it->second;
}

// ===== 2. changes

void TRecalcState::NoteChanged(CellKey cell, Longint col, Longint row) {
  if (!built_) return;
  const std::uint64_t now = ++clock_;
  if (col >= 0 && static_cast<std::size_t>(col) < colStamp_.size())
    colStamp_[static_cast<std::size_t>(col)] = now;
  if (row >= 0 && static_cast<std::size_t>(row) < rowStamp_.size())
    rowStamp_[static_cast<std::size_t>(row)] = now;
  if (const auto it = slotOf_.find(cell); it != slotOf_.end()) slotStamp_[it->second] = now;
  if (lines_.empty()) return;
  auto forget = [this](Longint line, TAxisKind axis, Longint at) {
    const auto it = lines_.find(LineKey(line, axis));
    if (it == lines_.end()) return;
    TLineCache& l = it->second;
    if (at >= 0 && static_cast<std::size_t>(at) < l.Known.size()) l.Known[static_cast<std::size_t>(at)] = kUnknown;
    l.Sums.Cut(at);
  };
  forget(col, TAxisKind::Cols, row);
  forget(row, TAxisKind::Rows, col);
}

TLineCache* TRecalcState::Line(Longint line, TAxisKind axis, Longint length) {
  if (!built_ || line < 0 || length <= 0) return nullptr;
  TLineCache& l = lines_[LineKey(line, axis)];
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
  if (frames_.size() <= depth_) frames_.emplace_back();
  TFrame& f = frames_[depth_++];
  f.Refs.clear();
  f.Spans.clear();
  f.Evaluated = false;
  f.Started = clock_;
  f.Reports = reports_;
  f.Id = built_ ? EntryFor(cell) : kNone;
  if (f.Id != kNone) data_[f.Id].Settled = false;  // until it ends well
}

void TRecalcState::NoteRead(CellKey cell) {
  if (depth_ == 0 || frames_[depth_ - 1].Id == kNone) return;
  frames_[depth_ - 1].Refs.push_back(SlotFor(cell));
}

void TRecalcState::NoteSpan(const TSpan& span) {
  if (depth_ == 0 || frames_[depth_ - 1].Id == kNone) return;
  frames_[depth_ - 1].Spans.push_back(span);
}

void TRecalcState::NoteEvaluated() {
  if (depth_ > 0) frames_[depth_ - 1].Evaluated = true;
}

void TRecalcState::End(bool settled) {
  TFrame& f = frames_[--depth_];
  if (f.Id == kNone || !built_) return;
  TEntry& e = data_[f.Id];
  e.Started = f.Started;
  e.Ended = ++clock_;
  e.Evaluated = f.Evaluated;
  e.Settled = settled && f.Reports == reports_;
  e.Ref = kNone;
  if (f.Spans.empty() && f.Refs.size() <= 1) {
    if (!f.Refs.empty()) e.Ref = f.Refs.front();
    if (e.Deps != kNone) {
      deps_[e.Deps].Refs.clear();
      deps_[e.Deps].Spans.clear();
    }
    return;
  }
  if (e.Deps == kNone) {
    e.Deps = static_cast<std::uint32_t>(deps_.size());
    deps_.emplace_back();
  }
  TDeps& d = deps_[e.Deps];
  d.Refs.assign(f.Refs.begin(), f.Refs.end());
  d.Spans.assign(f.Spans.begin(), f.Spans.end());
}

// ===== 4. the skip test

bool TRecalcState::CanSkip(const TEntry& e) const {
  if (!e.Settled || slotStamp_[e.OwnSlot] > e.Ended) return false;
  if (e.Ref != kNone && slotStamp_[e.Ref] > e.Started) return false;
  if (e.Deps == kNone) return true;
  const TDeps& d = deps_[e.Deps];
  for (std::uint32_t slot : d.Refs)
    if (slotStamp_[slot] > e.Started) return false;
  for (const TSpan& s : d.Spans) {
    const auto& stamps = s.Axis == TAxisKind::Cols ? colStamp_ : rowStamp_;
    if (s.Line < 0 || static_cast<std::size_t>(s.Line) >= stamps.size()) return false;
    if (stamps[static_cast<std::size_t>(s.Line)] > e.Started) return false;
  }
  return true;
}

}  // namespace calcora::recalc_detail
