// TCellStore: records made on demand, the births of lines, moves and the invariant
// check.
#include "calcora/grid/cell_store.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace calcora {

namespace {

// Moves element `from` to position `to` of seq, shifting the ones between by one.
template <typename Seq>
void Shift(Seq& seq, Longint from, Longint to) {
  auto first = seq.begin() + std::min(from, to);
  auto last = seq.begin() + std::max(from, to) + 1;
  if (from < to)
    std::rotate(first, first + 1, last);
  else
    std::rotate(first, last - 1, last);
}

// Where a move of line From to To takes line p.
Longint MovedPlace(Longint p, Longint From, Longint To) {
  if (p == From) return To;
  if (From < To && p > From && p <= To) return p - 1;
  if (To < From && p >= To && p < From) return p + 1;
  return p;
}


// Each thread adds less once memory is busy: the pass after inserting row 1 of a
// 1000 x 1000 sheet took about 2.6, 2.3 and 1.95 ms with four, six and eight.
constexpr std::size_t kMaxPassThreads = 8;

// The helpers of long passes, for the whole process: started with the first pass that
// needs them, asleep between passes, joined at exit. One pass at a time: a pass that
// finds the pool busy (another thread's, or one begun inside a piece) runs alone.
class TPassPool {
 public:
  using TPart = std::function<void(std::size_t, std::size_t)>;

  static TPassPool& Instance() {
    static TPassPool pool(std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                                kMaxPassThreads) - 1);
    return pool;
  }

  // Runs part over `parts` even pieces of 0..count, the caller taking pieces as the
  // helpers do, and returns once every piece is done; the first exception of a piece
  // leaves here. False, and nothing run, when the pool is busy or has no helper.
  bool Run(std::size_t count, std::size_t parts, const TPart& part) {
    if (FHelpers.empty() || FBusy.exchange(true)) return false;
    std::unique_lock lock(FState);
    FPart = &part;
    FCount = count;
    FParts = parts;
    FNext = FFinished = 0;
    FFailure = nullptr;
    ++pass_number_;
    FWake.notify_all();
    TakePieces(lock);
    FDone.wait(lock, [this] { return FFinished == FParts; });
    FPart = nullptr;
    const std::exception_ptr failure = std::exchange(FFailure, nullptr);
    lock.unlock();
    FBusy = false;
    if (failure) std::rethrow_exception(failure);
    return true;
  }

  TPassPool(const TPassPool&) = delete;
  TPassPool& operator=(const TPassPool&) = delete;

 private:
  explicit TPassPool(std::size_t helpers) {
    FHelpers.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
      try {
        FHelpers.emplace_back([this] { Help(); });
      } catch (const std::system_error&) {
        break;  // the pool makes do with the helpers it has
      }
    }
  }
  ~TPassPool() {
    {
      std::lock_guard lock(FState);
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& helper : FHelpers) helper.join();
  }

  void Help() {
    std::unique_lock lock(FState);
    std::uint64_t seen = 0;
    for (;;) {
      FWake.wait(lock, [&] { return FStopping || pass_number_ != seen; });
      if (FStopping) return;
      seen = pass_number_;
      TakePieces(lock);
    }
  }

  // Runs the pass's pieces that nobody has taken yet; lock is held between pieces.
  void TakePieces(std::unique_lock<std::mutex>& lock) {
    while (FNext < FParts) {
      const std::size_t i = FNext++;
      const TPart& part = *FPart;
      const std::size_t begin = FCount * i / FParts, end = FCount * (i + 1) / FParts;
      lock.unlock();
      std::exception_ptr failure;
      try {
        part(begin, end);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !FFailure) FFailure = failure;
      if (++FFinished == FParts) FDone.notify_all();
    }
  }

  std::vector<std::thread> FHelpers;  // made once, by the constructor
  std::atomic<bool> FBusy{false};     // a pass is being run
  std::mutex FState;                  // guards everything below
  std::condition_variable FWake, FDone;
  const TPart* FPart = nullptr;
  std::size_t FCount = 0, FParts = 0, FNext = 0, FFinished = 0;
  std::exception_ptr FFailure;
  std::uint64_t pass_number_ = 0;
  bool FStopping = false;
};

}  // namespace

TCellStore::~TCellStore() = default;

void TCellStore::Freeze(const TCellTemplate& t, Longint FixedCols, Longint FixedRows) {
  FFrozen = true;
  FGens.assign(1, t);
  FGens[0].Built = true;
  const Longint fixedRows = std::clamp<Longint>(FixedRows, 0, FRowCount);
  const Longint fixedCols = std::clamp<Longint>(FixedCols, 0, FCols);
  for (Longint r = 0; r < fixedRows; ++r) Keep(r).Birth = kBuiltFixed;
  if (FColBirths.size() < Idx(fixedCols)) FColBirths.resize(Idx(fixedCols), kBuilt);
  for (Longint c = 0; c < fixedCols; ++c) FColBirths[Idx(c)] = kBuiltFixed;
  if (FEager)
    for (Longint r = 0; r < FRowCount; ++r) MakeLineRecords(true, r);
}

const TCellStore::TRow* TCellStore::KeptRow(Longint Row) const {
  // Lookups come in runs along a row (an entry's steps, a paint, a sum) or down a
  // column (a sweep, a column's sum): the last row found is tried first, then the one
  // kept after it. Rows are kept once each, so a match is the row.
  if (FLastRow < FRows.size() && FRows[FLastRow].Row == Row) return &FRows[FLastRow];
  if (FLastRow + 1 < FRows.size() && FRows[FLastRow + 1].Row == Row) return &FRows[++FLastRow];
  // A row past the last kept one (a sheet filled downwards) is not kept.
  if (FRows.empty() || FRows.back().Row < Row) return nullptr;
  auto it = std::lower_bound(FRows.begin(), FRows.end(), Row, [](const TRow& row, Longint r) { return row.Row < r; });
  if (it == FRows.end() || it->Row != Row) return nullptr;
  FLastRow = static_cast<std::size_t>(it - FRows.begin());
  return &*it;
}

std::vector<TCellStore::TRow>::iterator TCellStore::FirstFrom(Longint Row) {
  return std::lower_bound(FRows.begin(), FRows.end(), Row, [](const TRow& row, Longint r) { return row.Row < r; });
}

TCellStore::TRow& TCellStore::Keep(Longint Row) {
  if (FRows.empty() || FRows.back().Row < Row) return FRows.emplace_back(TRow{.Row = Row, .Birth = kBuilt, .Slots = {}});
  auto it = FirstFrom(Row);
  if (it != FRows.end() && it->Row == Row) return *it;
  return *FRows.insert(it, TRow{.Row = Row, .Birth = kBuilt, .Slots = {}});
}

TCell* TCellStore::Find(Longint Col, Longint Row) const {
  if (!InStore(Col, Row)) return nullptr;
  const TRow* row = KeptRow(Row);
  if (row == nullptr) return nullptr;
  // Handed out, the record may be written through: marked unsure in its row (Find is
  // const for its callers; the marks are the store's own bookkeeping).
  auto& kept = const_cast<TRow&>(*row);
  if (Idx(Col) >= kept.Slots.size() || kept.Slots[Idx(Col)] == 0) return nullptr;
  std::uint32_t& slot = kept.Slots[Idx(Col)];
  Mark(kept, slot, Col);
  return Placed(slot, Col, Row);
}

void TCellStore::AllUnsure() {
  for (TRow& row : FRows) {
    for (std::uint32_t& slot : row.Slots)
      if (slot != 0) slot |= kUnsure;
    row.Unsure = true;
  }
}

bool TCellStore::IsUnsure(Longint Col, Longint Row) const {
  const TRow* row = InStore(Col, Row) ? KeptRow(Row) : nullptr;
  return row && Idx(Col) < row->Slots.size() && (row->Slots[Idx(Col)] & kUnsure) != 0;
}

TCell* TCellStore::Make(Longint Col, Longint Row) {
  if (!InStore(Col, Row)) return nullptr;
  // One look for the row: an entry makes its record here, and a fill makes one per cell.
  auto* kept = const_cast<TRow*>(KeptRow(Row));
  if (kept && Idx(Col) < kept->Slots.size() && kept->Slots[Idx(Col)] != 0) {
    std::uint32_t& slot = kept->Slots[Idx(Col)];
    Mark(*kept, slot, Col);
    return Placed(slot, Col, Row);
  }
  // Read before anything is taken: asking the live settings may fail.
  TLiveSettings live;
  bool fixed = false;
  const TCellTemplate& t = TemplateOf(Col, Row, live, fixed);
  const std::uint32_t slot = Allocate();
  try {
    if (kept == nullptr) kept = &Keep(Row);
    std::vector<std::uint32_t>& line = kept->Slots;
    if (line.size() <= Idx(Col)) {
      // Doubling, but never past the row's end: a full row costs one slot per column.
      // A row's first slots take the room of the smallest block the heap gives anyway,
      // or as many as the kept row just above holds (rows are mostly filled alike).
      constexpr std::size_t kFirstSlots = 6;
      std::size_t grown = 2 * line.capacity();
      if (line.capacity() == 0) {
        grown = kFirstSlots;
        if (kept != FRows.data() && (kept - 1)->Row == Row - 1) grown = std::max(grown, (kept - 1)->Slots.size());
      }
      if (line.capacity() <= Idx(Col)) line.reserve(std::min(Cols(), std::max(Idx(Col) + 1, grown)));
      line.resize(Idx(Col) + 1, 0);
    }
  } catch (...) {
    Release(slot);
    throw;
  }
  std::uint32_t& held = kept->Slots[Idx(Col)];
  held = slot;
  Mark(*kept, held, Col);  // handed out
  // A pool slot holds a blank record (new, or blanked when released): only what the
  // template sets is written.
  TCell* cell = Placed(slot, Col, Row);
  Apply(*cell, t, fixed);
  return cell;
}

const TCell* TCellStore::Read(Longint Col, Longint Row, TCell& scratch) const {
  // A read hands out nothing that may be written: the record is not marked.
  if (!InStore(Col, Row)) return nullptr;
  if (const TRow* row = KeptRow(Row); row && Idx(Col) < row->Slots.size() && row->Slots[Idx(Col)] != 0)
    return Placed(row->Slots[Idx(Col)], Col, Row);
  scratch = Unmade(Col, Row);
  return &scratch;
}

TCell TCellStore::Unmade(Longint Col, Longint Row) const {
  TLiveSettings live;
  bool fixed = false;
  const TCellTemplate& t = TemplateOf(Col, Row, live, fixed);
  TCell cell;
  cell.Col = Col;
  cell.Row = Row;
  Apply(cell, t, fixed);
  return cell;
}

const TCellTemplate& TCellStore::TemplateOf(Longint Col, Longint Row, TLiveSettings& live, bool& fixed) const {
  if (!FFrozen) {
    if (FLive) live = FLive();
    fixed = Row < live.FixedRows || Col < live.FixedCols;
    return live.Template;
  }
  const TBirth& row = FBirths[RowBirth(Row)];
  const TBirth& col = FBirths[ColBirth(Col)];
  // A cell was made with the later of its two lines (both at the build: either).
  if (row.Seq == col.Seq) {
    fixed = row.SelfFixed || col.SelfFixed;
    return FGens[row.Gen];
  }
  if (row.Seq > col.Seq) {
    fixed = row.SelfFixed || std::binary_search(row.FixedAcross.begin(), row.FixedAcross.end(), Col);
    return FGens[row.Gen];
  }
  fixed = col.SelfFixed || std::binary_search(col.FixedAcross.begin(), col.FixedAcross.end(), Row);
  return FGens[col.Gen];
}

void TCellStore::Apply(TCell& cell, const TCellTemplate& t, bool fixed) {
  cell.Font = t.Font;
  cell.Brush = t.Brush;
  if (fixed) cell.Brush.Color = t.FixedColor;
  cell.Alignment = t.Alignment;
  cell.Format = t.Format;
  cell.Decimals = t.Decimals;
  cell.CellType = t.CellType;
  if (t.Built) {
    cell.BorderSides = {bdNone};
    cell.BorderStyle = psClear;
  }
}

void TCellStore::clear() {
  Restructured();  // the listed places are void; their records stay unsure
  FRows.clear();
  FColBirths.clear();
  FBirths.assign({TBirth{}, TBirth{.SelfFixed = true, .FixedAcross = {}}});
  FFreeBirths.clear();
  FGens.clear();
  FBlocks.clear();
  FFree.clear();
  FRecordCount = 0;
  FCols = FRowCount = 0;
  FFrozen = false;
}

void TCellStore::Resize(Longint NewCols, Longint NewRows) {
  Restructured();  // the listed places are void; their records stay unsure
  FCols = std::max<Longint>(NewCols, 0);
  FRowCount = std::max<Longint>(NewRows, 0);
  while (!FRows.empty() && FRows.back().Row >= FRowCount) {
    for (std::uint32_t slot : FRows.back().Slots)
      if (slot != 0) Release(slot);
    FreeBirth(FRows.back().Birth);
    FRows.pop_back();
  }
  for (TRow& row : FRows) {
    while (row.Slots.size() > Cols()) {
      if (row.Slots.back() != 0) Release(row.Slots.back());
      row.Slots.pop_back();
    }
  }
  while (FColBirths.size() > Cols()) {
    FreeBirth(FColBirths.back());
    FColBirths.pop_back();
  }
  TrimRows();
}

std::uint32_t TCellStore::NewBirth(const TCellTemplate& t, bool SelfFixed, Longint FixedAcross, Longint Across) {
  if (FGens.empty() || !(FGens.back() == t)) FGens.push_back(t);
  TBirth birth{.Seq = ++FSeq, .Gen = static_cast<std::uint32_t>(FGens.size() - 1), .SelfFixed = SelfFixed, .FixedAcross = {}};
  for (Longint p = 0; p < std::min(FixedAcross, Across); ++p) birth.FixedAcross.push_back(p);
  if (!FFreeBirths.empty()) {
    const std::uint32_t id = FFreeBirths.back();
    FFreeBirths.pop_back();
    FBirths[id] = std::move(birth);
    return id;
  }
  FBirths.push_back(std::move(birth));
  return static_cast<std::uint32_t>(FBirths.size() - 1);
}

void TCellStore::FreeBirth(std::uint32_t birth) {
  if (birth <= kBuiltFixed) return;
  FBirths[birth] = TBirth{};
  FFreeBirths.push_back(birth);
}

std::uint32_t TCellStore::Allocate() {
  std::uint32_t slot;
  if (!FFree.empty()) {
    slot = FFree.back();
    FFree.pop_back();
  } else {
    if (FBlocks.size() * kBlock + kBlock >= kNumber) throw std::bad_alloc();  // slot numbers run out
    FBlocks.push_back(std::make_unique<TCell[]>(kBlock));
    const auto first = static_cast<std::uint32_t>((FBlocks.size() - 1) * kBlock + 1);
    FFree.reserve(FFree.size() + kBlock);
    for (std::size_t i = kBlock; i-- > 1;) FFree.push_back(first + static_cast<std::uint32_t>(i));
    slot = first;
  }
  ++FRecordCount;
  return slot;
}

void TCellStore::Release(std::uint32_t slot) {
  // The record gives back what it owns at once (texts, bitmap).
  Record(slot) = TCell{};
  FFree.push_back(slot & kNumber);
  --FRecordCount;
}

void TCellStore::RemapAcross(bool RowsChanged, const std::function<Longint(Longint)>& map) {
  // The births of the other axis' inserted lines hold positions of this axis.
  auto remap = [&](std::uint32_t id) {
    std::vector<Longint>& fixed = FBirths[id].FixedAcross;
    if (fixed.empty()) return;
    for (Longint& p : fixed) p = map(p);
    std::erase(fixed, -1);
    std::sort(fixed.begin(), fixed.end());
  };
  if (RowsChanged) {
    for (std::uint32_t id : FColBirths)
      if (id > kBuiltFixed) remap(id);
  } else {
    for (const TRow& row : FRows)
      if (row.Birth > kBuiltFixed) remap(row.Birth);
  }
}

void TCellStore::MakeLineRecords(bool Row, Longint At) {
  if (Row)
    for (Longint c = 0; c < FCols; ++c) Make(c, At);
  else
    for (Longint r = 0; r < FRowCount; ++r) Make(At, r);
}

void TCellStore::TrimRows() {
  std::erase_if(FRows, [](const TRow& row) { return row.Slots.empty() && row.Birth == kBuilt; });
  while (!FColBirths.empty() && FColBirths.back() == kBuilt) FColBirths.pop_back();
}

void TCellStore::InsertRow(Longint At, const TCellTemplate& t, bool LastFixed, Longint FixedAcross) {
  Restructured();  // the listed places are void; their records stay unsure
  if (At < 0 || At > FRowCount || FCols <= 0) return;
  ++FRowCount;
  RemapAcross(true, [At](Longint p) { return p >= At ? p + 1 : p; });
  auto first = FirstFrom(At);
  for (auto it = first; it != FRows.end(); ++it) ++it->Row;
  if (!FFrozen) return;  // the new row is built with the others
  TCellTemplate made = t;
  made.Built = false;
  const std::uint32_t birth = NewBirth(made, LastFixed, FixedAcross, FCols);
  FRows.insert(first, TRow{.Row = At, .Birth = birth, .Slots = {}});
  if (FEager) MakeLineRecords(true, At);
}

void TCellStore::InsertCol(Longint At, const TCellTemplate& t, bool LastFixed, Longint FixedAcross) {
  Restructured();  // the listed places are void; their records stay unsure
  if (At < 0 || At > FCols || FRowCount <= 0) return;
  ++FCols;
  for (TRow& row : FRows)
    if (Idx(At) < row.Slots.size()) row.Slots.insert(row.Slots.begin() + At, 0);
  RemapAcross(false, [At](Longint p) { return p >= At ? p + 1 : p; });
  if (!FFrozen) {
    if (Idx(At) < FColBirths.size()) FColBirths.insert(FColBirths.begin() + At, kBuilt);
    return;
  }
  TCellTemplate made = t;
  made.Built = false;
  const std::uint32_t birth = NewBirth(made, LastFixed, FixedAcross, FRowCount);
  if (FColBirths.size() < Idx(At)) FColBirths.resize(Idx(At), kBuilt);
  FColBirths.insert(FColBirths.begin() + At, birth);
  if (FEager) MakeLineRecords(false, At);
}

TCellStore::TLineBirth TCellStore::LineBirth(bool Row, Longint At) const {
  TLineBirth saved;
  const std::uint32_t id = Row ? RowBirth(At) : ColBirth(At);
  saved.Own = id > kBuiltFixed;
  saved.Shared = saved.Own ? kBuilt : id;
  if (saved.Own) {
    const TBirth& birth = FBirths[id];
    saved.Seq = birth.Seq;
    saved.Template = FGens[birth.Gen];
    saved.SelfFixed = birth.SelfFixed;
    saved.FixedAcross = birth.FixedAcross;
  }
  const auto lists = [&](std::uint32_t other) {
    if (other <= kBuiltFixed) return false;
    const std::vector<Longint>& fixed = FBirths[other].FixedAcross;
    return std::binary_search(fixed.begin(), fixed.end(), At);
  };
  if (Row) {
    for (std::size_t c = 0; c < FColBirths.size(); ++c)
      if (lists(FColBirths[c])) saved.ListedBy.push_back(static_cast<Longint>(c));
  } else {
    for (const TRow& row : FRows)
      if (lists(row.Birth)) saved.ListedBy.push_back(row.Row);
  }
  return saved;
}

void TCellStore::RestoreLineBirth(bool Row, Longint At, const TLineBirth& Birth) {
  if (!FFrozen || At < 0 || At >= (Row ? FRowCount : FCols)) return;
  std::uint32_t id = Birth.Shared;
  if (Birth.Own) {
    auto gen = std::find(FGens.begin(), FGens.end(), Birth.Template);
    if (gen == FGens.end()) gen = FGens.insert(FGens.end(), Birth.Template);
    TBirth birth{.Seq = Birth.Seq, .Gen = static_cast<std::uint32_t>(gen - FGens.begin()),
                 .SelfFixed = Birth.SelfFixed, .FixedAcross = Birth.FixedAcross};
    if (!FFreeBirths.empty()) {
      id = FFreeBirths.back();
      FFreeBirths.pop_back();
      FBirths[id] = std::move(birth);
    } else {
      FBirths.push_back(std::move(birth));
      id = static_cast<std::uint32_t>(FBirths.size() - 1);
    }
  }
  if (Row) {
    TRow& row = Keep(At);
    if (row.Birth != id) FreeBirth(row.Birth);
    row.Birth = id;
  } else {
    if (FColBirths.size() <= Idx(At)) FColBirths.resize(Idx(At) + 1, kBuilt);
    if (FColBirths[Idx(At)] != id) FreeBirth(FColBirths[Idx(At)]);
    FColBirths[Idx(At)] = id;
  }
  for (Longint p : Birth.ListedBy) {
    const std::uint32_t other = Row ? ColBirth(p) : RowBirth(p);
    if (other <= kBuiltFixed) continue;
    std::vector<Longint>& fixed = FBirths[other].FixedAcross;
    if (auto at = std::lower_bound(fixed.begin(), fixed.end(), At); at == fixed.end() || *at != At)
      fixed.insert(at, At);
  }
  TrimRows();
}

void TCellStore::InParts(std::size_t count, std::size_t records,
                         const std::function<void(std::size_t, std::size_t)>& part) {
  // Below this a pass takes well under a millisecond, less than waking the helpers.
  constexpr std::size_t kRecordsPerThread = std::size_t{1} << 17;
  const std::size_t parts = std::min({count, records / kRecordsPerThread + 1, kMaxPassThreads,
                                      std::size_t{std::max(1u, std::thread::hardware_concurrency())}});
  if (parts <= 1 || !TPassPool::Instance().Run(count, parts, part)) part(0, count);
}

std::size_t TCellStore::RemoveRowRecords(Longint At) {
  Restructured();  // the listed places are void; their records stay unsure
  if (At < 0 || At >= FRowCount) return FRows.size();
  auto first = FirstFrom(At);
  if (first != FRows.end() && first->Row == At) {
    for (std::uint32_t slot : first->Slots)
      if (slot != 0) Release(slot);
    FreeBirth(first->Birth);
    first = FRows.erase(first);
  }
  const auto moved = static_cast<std::size_t>(first - FRows.begin());
  for (auto it = first; it != FRows.end(); ++it) --it->Row;
  --FRowCount;
  RemapAcross(true, [At](Longint p) { return p == At ? -1 : p > At ? p - 1 : p; });
  if (FRowCount == 0) Resize(0, 0);
  return std::min(moved, FRows.size());
}

bool TCellStore::RemoveColRecords(Longint At) {
  Restructured();  // the listed places are void; their records stay unsure
  if (At < 0 || At >= FCols) return false;
  for (TRow& row : FRows) {
    if (Idx(At) >= row.Slots.size()) continue;
    if (row.Slots[Idx(At)] != 0) Release(row.Slots[Idx(At)]);
    row.Slots.erase(row.Slots.begin() + At);
    while (!row.Slots.empty() && row.Slots.back() == 0) row.Slots.pop_back();
  }
  if (Idx(At) < FColBirths.size()) {
    FreeBirth(FColBirths[Idx(At)]);
    FColBirths.erase(FColBirths.begin() + At);
  }
  --FCols;
  RemapAcross(false, [At](Longint p) { return p == At ? -1 : p > At ? p - 1 : p; });
  if (FCols == 0) Resize(0, 0);
  TrimRows();
  return true;
}

void TCellStore::MoveRow(Longint From, Longint To) {
  Restructured();  // the listed places are void; their records stay unsure
  if (!InStore(0, From) || !InStore(0, To) || From == To) return;
  auto first = FirstFrom(std::min(From, To));
  auto last = FirstFrom(std::max(From, To) + 1);
  for (auto it = first; it != last; ++it) it->Row = MovedPlace(it->Row, From, To);
  std::sort(first, last, [](const TRow& a, const TRow& b) { return a.Row < b.Row; });
  RemapAcross(true, [&](Longint p) { return MovedPlace(p, From, To); });
}

void TCellStore::MoveCol(Longint From, Longint To) {
  Restructured();  // the listed places are void; their records stay unsure
  if (!InStore(From, 0) || !InStore(To, 0) || From == To) return;
  const auto needed = Idx(std::max(From, To)) + 1;
  for (TRow& row : FRows) {
    if (row.Slots.size() <= Idx(std::min(From, To))) continue;
    if (row.Slots.size() < needed) row.Slots.resize(needed, 0);
    Shift(row.Slots, From, To);
    while (!row.Slots.empty() && row.Slots.back() == 0) row.Slots.pop_back();
  }
  if (FColBirths.size() < needed) FColBirths.resize(needed, kBuilt);
  Shift(FColBirths, From, To);
  RemapAcross(false, [&](Longint p) { return MovedPlace(p, From, To); });
  TrimRows();
}

std::string TCellStore::Fault() const {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Row < 0 || FRows[i].Row >= FRowCount || (i > 0 && FRows[i - 1].Row >= FRows[i].Row))
      return "the store keeps row " + std::to_string(FRows[i].Row) + " out of order or outside its " +
             std::to_string(FRowCount) + " rows";
  if (FColBirths.size() > Cols()) return "the store keeps " + std::to_string(FColBirths.size()) + " columns of " + std::to_string(FCols);
  std::vector<char> seen(FBlocks.size() * kBlock + 1);
  for (std::uint32_t slot : FFree) {
    if (slot == 0 || slot >= seen.size() || seen[slot]) return "pool slot " + std::to_string(slot) + " is free twice or unknown";
    seen[slot] = 1;
  }
  std::size_t count = 0;
  auto birthFault = [&](std::uint32_t id, Longint across, const char* what) -> std::string {
    if (id >= FBirths.size()) return std::string("a ") + what + " names an unknown birth";
    if (id > kBuiltFixed && FBirths[id].Seq == 0) return std::string("a ") + what + " names a free birth";
    for (Longint p : FBirths[id].FixedAcross)
      if (p < 0 || p >= across) return std::string("a ") + what + "'s birth holds a place outside the store";
    return {};
  };
  for (const TRow& row : FRows) {
    const auto r = row.Row;
    if (row.Slots.size() > Cols())
      return "row " + std::to_string(r) + " holds " + std::to_string(row.Slots.size()) + " held, not at most " + std::to_string(FCols);
    if (std::string f = birthFault(row.Birth, FCols, "row"); !f.empty()) return f;
    for (std::size_t c = 0; c < row.Slots.size(); ++c) {
      const std::uint32_t slot = row.Slots[c] & kNumber;
      if (row.Slots[c] == 0) continue;
      if ((row.Slots[c] & kUnsure) && !row.Unsure)
        return "row " + std::to_string(r) + " has an unsure record and is not marked so";
      if (slot >= seen.size() || seen[slot])
        return "the record at " + std::to_string(c) + "," + std::to_string(r) + " is free, unknown or held twice";
      seen[slot] = 1;
      ++count;
    }
  }
  for (std::uint32_t id : FColBirths)
    if (std::string f = birthFault(id, FRowCount, "column"); !f.empty()) return f;
  if (count != FRecordCount) return "the store counts " + std::to_string(FRecordCount) + " records and holds " + std::to_string(count);
  if (count + FFree.size() != FBlocks.size() * kBlock) return "pool slots are lost";
  return {};
}

}  // namespace calcora
