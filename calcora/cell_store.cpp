// TCellStore: moves, renumbering and the invariant check. A move rotates row slots
// (or one record in each row), as the base grid rotates its texts.
#include "calcora/cell_store.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>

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

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

TCellStore::TArena::TArena(std::size_t bytes)
    : block(static_cast<std::byte*>(::operator new(bytes))), size(bytes) {
#if __has_include(<sys/mman.h>) && defined(MADV_HUGEPAGE)
  // The whole 2 MB pages inside the block: aligning the block itself would set aside up
  // to 2 MB more that is never used.
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) / kHugePage * kHugePage;
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / kHugePage * kHugePage;
  if (bytes >= 4 * kHugePage && end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

TCellStore::TArena::~TArena() { ::operator delete(block); }

void TCellStore::TArena::Release([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if __has_include(<sys/mman.h>)
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#endif
}

void TCellStore::clear() {
  std::vector<TLine>().swap(rows_);
  arena_.reset();
  cols_ = 0;
}

void TCellStore::MoveRow(Longint From, Longint To) {
  if (!InStore(0, From) || !InStore(0, To) || From == To) return;
  Shift(rows_, From, To);
  RenumberRows(std::min(From, To), std::max(From, To));
}

void TCellStore::MoveCol(Longint From, Longint To) {
  if (!InStore(From, 0) || !InStore(To, 0) || From == To) return;
  for (TLine& line : rows_) Shift(line, From, To);
  RenumberCols(std::min(From, To), std::max(From, To));
}

void TCellStore::InParts(std::size_t count, std::size_t records,
                         const std::function<void(std::size_t, std::size_t)>& part) {
  // Below this a pass takes well under a millisecond; starting a thread costs tens of
  // microseconds.
  constexpr std::size_t kRecordsPerThread = std::size_t{1} << 17;
  // Each thread adds less once memory is busy: the pass after inserting row 1 of a
  // 1000 x 1000 sheet took about 2.6, 2.3 and 1.95 ms with four, six and eight.
  constexpr std::size_t kMaxThreads = 8;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts =
      std::min({count, records / kRecordsPerThread + 1, kMaxThreads, cores});
  if (parts <= 1) {
    part(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve(parts - 1);
  std::size_t begin = 0;
  for (std::size_t i = 1; i < parts; ++i) {
    const std::size_t end = count * i / parts;
    try {
      helpers.emplace_back(part, begin, end);
    } catch (const std::exception&) {
      break;  // the caller goes on from begin
    }
    begin = end;
  }
  part(begin, count);
  for (std::thread& helper : helpers) helper.join();
}

void TCellStore::RenumberRows(Longint First, Longint Last) {
  ForRows(First, Last, [](Longint r, TLine& line) {
    for (TCell& record : line) record.Row = r;
  });
}

void TCellStore::RenumberCols(Longint First, Longint Last) {
  First = std::max<Longint>(First, 0);
  Last = std::min(Last, cols_ - 1);
  for (TLine& line : rows_)
    for (Longint c = First; c <= Last; ++c) line[Idx(c)].Col = c;
}

std::string TCellStore::Fault() const {
  for (Longint r = 0; r < RowCount(); ++r) {
    const TLine& line = rows_[Idx(r)];
    if (line.size() != Cols())
      return "row " + std::to_string(r) + " holds " + std::to_string(line.size()) +
             " records, not " + std::to_string(cols_);
    for (Longint c = 0; c < cols_; ++c) {
      const TCell& cell = line[Idx(c)];
      if (cell.Col != c || cell.Row != r)
        return "the record at " + std::to_string(c) + "," + std::to_string(r) + " says " +
               std::to_string(cell.Col) + "," + std::to_string(cell.Row);
    }
  }
  return {};
}

}  // namespace calcora
