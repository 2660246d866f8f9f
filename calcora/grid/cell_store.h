// TCellStore: the grid's cell records, one per cell, header cells included, found by
// column and row in constant time and indexable in row-major order.
//
// Records are kept by value, row by row, so that a record costs no more than itself:
// inserting, removing or moving a row moves one row slot (the records stay where they
// are in memory), a column one record in each row, and only the records whose place
// changed are renumbered. A row change keeps every record's address; a column change
// moves the records of the columns after it. The rows of a built sheet share one
// allocation (no row pays a page of its own); a row that grows or comes later has its
// own, and the pages a built row leaves go back to the system at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "calcora/grid/cell.h"
#include "calcora/grid/export.h"

namespace calcora {

class CALCORA_AUTOTEST_EXPORT TCellStore {
 public:
  TCellStore() = default;
  TCellStore(TCellStore&&) noexcept = default;
  // The records held go first, then the space they came from.
  TCellStore& operator=(TCellStore&& other) noexcept {
    if (this == &other) return *this;
    clear();
    FArena = std::move(other.FArena);
    FRows = std::move(other.FRows);
    FCols = other.FCols;
    other.FCols = 0;
    return *this;
  }
  ~TCellStore() = default;

  Longint ColCount() const { return FCols; }
  Longint RowCount() const { return static_cast<Longint>(FRows.size()); }
  std::size_t size() const { return static_cast<std::size_t>(FCols) * FRows.size(); }
  bool empty() const { return size() == 0; }

  // The record at row-major index r * ColCount() + c; the index must be below size().
  TCell& operator[](std::size_t index) { return FRows[index / Cols()][index % Cols()]; }
  const TCell& operator[](std::size_t index) const {
    return FRows[index / Cols()][index % Cols()];
  }
  // The record of (Col, Row), or nullptr outside the store.
  TCell* Find(Longint Col, Longint Row) {
    return InStore(Col, Row) ? &FRows[Idx(Row)][Idx(Col)] : nullptr;
  }
  const TCell* Find(Longint Col, Longint Row) const {
    return InStore(Col, Row) ? &FRows[Idx(Row)][Idx(Col)] : nullptr;
  }

  // Destroys every record.
  void clear();

  // Replaces the records by Rows × Cols ones made by make(c, r), in row-major order.
  template <typename Make>
  void Build(Longint Cols, Longint Rows, Make make) {
    clear();
    if (Cols <= 0 || Rows <= 0) return;
    FArena = std::make_unique<TArena>(Idx(Cols) * Idx(Rows) * sizeof(TCell));
    FCols = Cols;
    FRows.reserve(Idx(Rows));
    for (Longint r = 0; r < Rows; ++r)
      FRows.push_back(MakeLine(Cols, [&](Longint c) { return make(c, r); }));
  }

  // A new row of records make(c) at position At (0..RowCount()), the rows from At on
  // moving down one place. Bad positions, or memory running out, change nothing.
  template <typename Make>
  void InsertRow(Longint At, Make make) {
    if (At < 0 || At > RowCount() || FCols <= 0) return;
    auto line = FRows.insert(FRows.begin() + At, MakeLine(FCols, make));
    for (Longint c = 0; c < FCols; ++c) (*line)[Idx(c)].Col = c;
    RenumberRows(At, RowCount() - 1);
  }
  // A new column of records make(r) at position At (0..ColCount()), one in each row.
  // Running out of memory leaves the store as it was.
  template <typename Make>
  void InsertCol(Longint At, Make make) {
    if (At < 0 || At > FCols || FRows.empty()) return;
    TLine column = MakeLine(RowCount(), make);
    // Rows grow by an eighth when full, so a run of inserts moves each row rarely.
    for (TLine& line : FRows)
      if (line.capacity() == line.size()) line.reserve(line.size() + line.size() / 8 + 1);
    // From here on nothing allocates: the records only move within their rows.
    for (Longint r = 0; r < RowCount(); ++r) {
      TLine& line = FRows[Idx(r)];
      line.insert(line.begin() + At, std::move(column[Idx(r)]))->Row = r;
    }
    ++FCols;
    RenumberCols(At, FCols - 1);
  }
  // Removes row (column) At with its records, the later ones closing the gap; then
  // visit(c, r, record) runs for each record whose place changed, at its new place.
  // On a big sheet the rows are shared out among a few threads: visit runs for
  // different rows at once and must touch nothing but the record and that row's own.
  struct TNoVisit {
    void operator()(Longint, Longint, TCell&) const {}
  };
  template <typename Visit = TNoVisit>
  void RemoveRow(Longint At, Visit visit = {}) {
    if (At < 0 || At >= RowCount()) return;
    FRows.erase(FRows.begin() + At);
    if (FRows.empty()) FCols = 0;
    ForRows(At, RowCount() - 1, [&](Longint r, TLine& line) {
      for (Longint c = 0; c < FCols; ++c) {
        TCell& cell = line[Idx(c)];
        cell.Row = r;
        visit(c, r, cell);
      }
    });
  }
  template <typename Visit = TNoVisit>
  void RemoveCol(Longint At, Visit visit = {}) {
    if (At < 0 || At >= FCols) return;
    for (TLine& line : FRows) line.erase(line.begin() + At);
    --FCols;
    if (FCols == 0) FRows.clear();
    ForRows(0, RowCount() - 1, [&](Longint r, TLine& line) {
      for (Longint c = At; c < FCols; ++c) {
        TCell& cell = line[Idx(c)];
        cell.Col = c;
        visit(c, r, cell);
      }
    });
  }
  // Moves row (column) From to position To, shifting the ones between by one place.
  void MoveRow(Longint From, Longint To);
  void MoveCol(Longint From, Longint To);

  // Runs fn(record) for every record in row-major order.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (TLine& line : FRows)
      for (TCell& record : line) fn(record);
  }

  // Empty when every row holds ColCount() records and each record's Col and Row name
  // its place; otherwise a description of the first fault found.
  std::string Fault() const;

 private:
  // One block that the rows of a built sheet take their records' space from, in turn;
  // space given back to it stays unused until the block goes.
  struct TArena {
    // A big block asks for huge pages: a pass over every record (a renumber) then
    // misses the address cache once per 2 MB, not once per 4 KB.
    explicit TArena(std::size_t bytes);
    ~TArena();
    TArena(const TArena&) = delete;
    TArena& operator=(const TArena&) = delete;
    void* Take(std::size_t bytes) {
      if (size - used < bytes) return nullptr;
      void* p = block + used;
      used += bytes;
      return p;
    }
    // The space of a row that left is never used again: its whole pages go back to
    // the system (where it can take them) while the block lives on.
    void Release(void* p, std::size_t bytes);
    bool Holds(const void* p) const {
      const auto* b = static_cast<const std::byte*>(p);
      return b >= block && b < block + size;
    }
    std::byte* block;
    std::size_t size;
    std::size_t used = 0;
  };
  // A row's allocator: from the arena while it has room, else from the heap.
  template <typename T>
  struct TRowAllocator {
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    TArena* arena = nullptr;
    TRowAllocator() = default;
    explicit TRowAllocator(TArena* a) : arena(a) {}
    template <typename U>
    TRowAllocator(const TRowAllocator<U>& other) : arena(other.arena) {}
    T* allocate(std::size_t n) {
      if (arena)
        if (void* p = arena->Take(n * sizeof(T))) return static_cast<T*>(p);
      return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
      if (arena && arena->Holds(p)) {
        arena->Release(p, n * sizeof(T));
        return;
      }
      std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const TRowAllocator<U>& other) const {
      return arena == other.arena;
    }
  };
  using TLine = std::vector<TCell, TRowAllocator<TCell>>;
  static std::size_t Idx(Longint i) { return static_cast<std::size_t>(i); }
  std::size_t Cols() const { return Idx(FCols); }
  bool InStore(Longint Col, Longint Row) const {
    return Col >= 0 && Row >= 0 && Col < FCols && Row < RowCount();
  }
  template <typename Make>
  TLine MakeLine(Longint Count, Make make) {
    TLine line(TRowAllocator<TCell>(FArena.get()));
    line.reserve(Idx(Count));
    for (Longint i = 0; i < Count; ++i) line.push_back(make(i));
    return line;
  }
  // Runs fn(r, row) for the rows First..Last. A pass over many records is bound by
  // memory, not by work, and one core cannot keep enough of it on its way: a long run
  // is cut into parts for a few threads, the caller among them, each row in one part.
  template <typename Fn>
  void ForRows(Longint First, Longint Last, Fn fn) {
    First = std::max<Longint>(First, 0);
    Last = std::min(Last, RowCount() - 1);
    if (Last < First) return;
    const auto rows = Idx(Last - First + 1);
    InParts(rows, rows * Cols(), [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const Longint r = First + static_cast<Longint>(i);
        fn(r, FRows[Idx(r)]);
      }
    });
  }
  // Runs part(begin, end) over pieces of 0..count that cover it, at once on the
  // process's pass helpers when the pass touches enough records to pay for them, and
  // in the caller alone otherwise.
  static void InParts(std::size_t count, std::size_t records,
                      const std::function<void(std::size_t, std::size_t)>& part);
  // Col and Row of the records in rows (columns) First..Last := their place.
  void RenumberRows(Longint First, Longint Last);
  void RenumberCols(Longint First, Longint Last);

  std::unique_ptr<TArena> FArena;  // before FRows: the rows go first
  std::vector<TLine> FRows;
  Longint FCols = 0;
};

}  // namespace calcora
