// TCellStore: the grid's cell records, one per cell, header cells included, found by
// column and row in constant time and indexable in row-major order.
//
// Records are kept row by row, each in an allocation of its own, so a structural
// change moves pointers, never records: inserting, removing or moving a row moves one
// row slot, a column one slot in each row, and only the records whose place changed
// are renumbered. A record's address stays the same for as long as it lives.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "calcora/cell.h"

namespace calcora {

class TCellStore {
 public:
  Longint ColCount() const { return cols_; }
  Longint RowCount() const { return static_cast<Longint>(rows_.size()); }
  std::size_t size() const { return static_cast<std::size_t>(cols_) * rows_.size(); }
  bool empty() const { return size() == 0; }

  // The record at row-major index r * ColCount() + c; the index must be below size().
  TCell& operator[](std::size_t index) { return *rows_[index / Cols()][index % Cols()]; }
  const TCell& operator[](std::size_t index) const {
    return *rows_[index / Cols()][index % Cols()];
  }
  // The record of (Col, Row), or nullptr outside the store.
  TCell* Find(Longint Col, Longint Row) {
    return InStore(Col, Row) ? rows_[Idx(Row)][Idx(Col)].get() : nullptr;
  }
  const TCell* Find(Longint Col, Longint Row) const {
    return InStore(Col, Row) ? rows_[Idx(Row)][Idx(Col)].get() : nullptr;
  }

  // Destroys every record.
  void clear();

  // Replaces the records by Rows × Cols ones made by make(c, r), in row-major order.
  template <typename Make>
  void Build(Longint Cols, Longint Rows, Make make) {
    clear();
    if (Cols <= 0 || Rows <= 0) return;
    cols_ = Cols;
    rows_.resize(Idx(Rows));
    for (Longint r = 0; r < Rows; ++r)
      rows_[Idx(r)] = MakeLine(Cols, [&](Longint c) { return make(c, r); });
  }

  // A new row of records make(c) at position At (0..RowCount()), the rows from At on
  // moving down one place. Bad positions change nothing.
  template <typename Make>
  void InsertRow(Longint At, Make make) {
    if (At < 0 || At > RowCount() || cols_ <= 0) return;
    auto line = rows_.insert(rows_.begin() + At, MakeLine(cols_, make));
    for (Longint c = 0; c < cols_; ++c) (*line)[Idx(c)]->Col = c;
    RenumberRows(At, RowCount() - 1);
  }
  // A new column of records make(r) at position At (0..ColCount()), one in each row.
  template <typename Make>
  void InsertCol(Longint At, Make make) {
    if (At < 0 || At > cols_ || rows_.empty()) return;
    for (Longint r = 0; r < RowCount(); ++r) {
      TLine& line = rows_[Idx(r)];
      line.insert(line.begin() + At, std::make_unique<TCell>(make(r)))->get()->Row = r;
    }
    ++cols_;
    RenumberCols(At, cols_ - 1);
  }
  // Removes row (column) At with its records, the later ones closing the gap.
  void RemoveRow(Longint At);
  void RemoveCol(Longint At);
  // Moves row (column) From to position To, shifting the ones between by one place.
  void MoveRow(Longint From, Longint To);
  void MoveCol(Longint From, Longint To);

  // Runs fn(record) for every record in row-major order.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (TLine& line : rows_)
      for (auto& record : line) fn(*record);
  }

  // Empty when every row holds ColCount() records and each record's Col and Row name
  // its place; otherwise a description of the first fault found.
  std::string Fault() const;

 private:
  using TLine = std::vector<std::unique_ptr<TCell>>;
  static std::size_t Idx(Longint i) { return static_cast<std::size_t>(i); }
  std::size_t Cols() const { return Idx(cols_); }
  bool InStore(Longint Col, Longint Row) const {
    return Col >= 0 && Row >= 0 && Col < cols_ && Row < RowCount();
  }
  template <typename Make>
  static TLine MakeLine(Longint Count, Make make) {
    TLine line;
    line.reserve(Idx(Count));
    for (Longint i = 0; i < Count; ++i) line.push_back(std::make_unique<TCell>(make(i)));
    return line;
  }
  // Col and Row of the records in rows (columns) First..Last := their place.
  void RenumberRows(Longint First, Longint Last);
  void RenumberCols(Longint First, Longint Last);

  std::vector<TLine> rows_;
  Longint cols_ = 0;
};

}  // namespace calcora
