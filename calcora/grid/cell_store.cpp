// TCellStore: moves, renumbering and the invariant check. A move rotates row slots
// (or one record in each row), as the base grid rotates its texts.
#include "calcora/grid/cell_store.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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
  std::vector<TLine>().swap(FRows);
  FArena.reset();
  FCols = 0;
}

void TCellStore::MoveRow(Longint From, Longint To) {
  if (!InStore(0, From) || !InStore(0, To) || From == To) return;
  Shift(FRows, From, To);
  RenumberRows(std::min(From, To), std::max(From, To));
}

void TCellStore::MoveCol(Longint From, Longint To) {
  if (!InStore(From, 0) || !InStore(To, 0) || From == To) return;
  for (TLine& line : FRows) Shift(line, From, To);
  RenumberCols(std::min(From, To), std::max(From, To));
}

void TCellStore::InParts(std::size_t count, std::size_t records,
                         const std::function<void(std::size_t, std::size_t)>& part) {
  // Below this a pass takes well under a millisecond, less than waking the helpers.
  constexpr std::size_t kRecordsPerThread = std::size_t{1} << 17;
  const std::size_t parts = std::min({count, records / kRecordsPerThread + 1, kMaxPassThreads,
                                      std::size_t{std::max(1u, std::thread::hardware_concurrency())}});
  if (parts <= 1 || !TPassPool::Instance().Run(count, parts, part)) part(0, count);
}

void TCellStore::RenumberRows(Longint First, Longint Last) {
  ForRows(First, Last, [](Longint r, TLine& line) {
    for (TCell& record : line) record.Row = r;
  });
}

void TCellStore::RenumberCols(Longint First, Longint Last) {
  First = std::max<Longint>(First, 0);
  Last = std::min(Last, FCols - 1);
  for (TLine& line : FRows)
    for (Longint c = First; c <= Last; ++c) line[Idx(c)].Col = c;
}

std::string TCellStore::Fault() const {
  for (Longint r = 0; r < RowCount(); ++r) {
    const TLine& line = FRows[Idx(r)];
    if (line.size() != Cols())
      return "row " + std::to_string(r) + " holds " + std::to_string(line.size()) +
             " records, not " + std::to_string(FCols);
    for (Longint c = 0; c < FCols; ++c) {
      const TCell& cell = line[Idx(c)];
      if (cell.Col != c || cell.Row != r)
        return "the record at " + std::to_string(c) + "," + std::to_string(r) + " says " +
               std::to_string(cell.Col) + "," + std::to_string(cell.Row);
    }
  }
  return {};
}

}  // namespace calcora
