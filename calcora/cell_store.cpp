// TCellStore: removal, moves, renumbering and the invariant check. A move rotates
// row slots (or one slot in each row), as the base grid rotates its texts.
#include "calcora/cell_store.h"

#include <algorithm>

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

}  // namespace

void TCellStore::clear() {
  std::vector<TLine>().swap(rows_);
  cols_ = 0;
}

void TCellStore::RemoveRow(Longint At) {
  if (At < 0 || At >= RowCount()) return;
  rows_.erase(rows_.begin() + At);
  if (rows_.empty()) cols_ = 0;
  RenumberRows(At, RowCount() - 1);
}

void TCellStore::RemoveCol(Longint At) {
  if (At < 0 || At >= cols_) return;
  for (TLine& line : rows_) line.erase(line.begin() + At);
  --cols_;
  if (cols_ == 0) rows_.clear();
  RenumberCols(At, cols_ - 1);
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

void TCellStore::RenumberRows(Longint First, Longint Last) {
  for (Longint r = std::max<Longint>(First, 0); r <= Last && r < RowCount(); ++r)
    for (auto& record : rows_[Idx(r)]) record->Row = r;
}

void TCellStore::RenumberCols(Longint First, Longint Last) {
  First = std::max<Longint>(First, 0);
  Last = std::min(Last, cols_ - 1);
  for (TLine& line : rows_)
    for (Longint c = First; c <= Last; ++c) line[Idx(c)]->Col = c;
}

std::string TCellStore::Fault() const {
  for (Longint r = 0; r < RowCount(); ++r) {
    const TLine& line = rows_[Idx(r)];
    if (line.size() != Cols())
      return "row " + std::to_string(r) + " holds " + std::to_string(line.size()) +
             " records, not " + std::to_string(cols_);
    for (Longint c = 0; c < cols_; ++c) {
      const TCell* cell = line[Idx(c)].get();
      if (!cell) return "no record at " + std::to_string(c) + "," + std::to_string(r);
      if (cell->Col != c || cell->Row != r)
        return "the record at " + std::to_string(c) + "," + std::to_string(r) + " says " +
               std::to_string(cell->Col) + "," + std::to_string(cell->Row);
    }
  }
  return {};
}

}  // namespace calcora
