// TCellStore: the grid's cell records, one per cell, header cells included, found by
// column and row in constant time and indexable in row-major order.
//
// Records are kept by value, row by row, so that a record costs no more than itself:
// inserting, removing or moving a row moves one row slot (the records stay where they
// are in memory), a column one record in each row, and only the records whose place
// changed are renumbered. A row change keeps every record's address; a column change
// moves the records of the columns after it.
#pragma once

#include <cstddef>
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
  TCell& operator[](std::size_t index) { return rows_[index / Cols()][index % Cols()]; }
  const TCell& operator[](std::size_t index) const {
    return rows_[index / Cols()][index % Cols()];
  }
  // The record of (Col, Row), or nullptr outside the store.
  TCell* Find(Longint Col, Longint Row) {
    return InStore(Col, Row) ? &rows_[Idx(Row)][Idx(Col)] : nullptr;
  }
  const TCell* Find(Longint Col, Longint Row) const {
    return InStore(Col, Row) ? &rows_[Idx(Row)][Idx(Col)] : nullptr;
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
  // moving down one place. Bad positions, or memory running out, change nothing.
  template <typename Make>
  void InsertRow(Longint At, Make make) {
    if (At < 0 || At > RowCount() || cols_ <= 0) return;
    auto line = rows_.insert(rows_.begin() + At, MakeLine(cols_, make));
    for (Longint c = 0; c < cols_; ++c) (*line)[Idx(c)].Col = c;
    RenumberRows(At, RowCount() - 1);
  }
  // A new column of records make(r) at position At (0..ColCount()), one in each row.
  // Running out of memory leaves the store as it was.
  template <typename Make>
  void InsertCol(Longint At, Make make) {
    if (At < 0 || At > cols_ || rows_.empty()) return;
    TLine column = MakeLine(RowCount(), make);
    // Rows grow by an eighth when full, so a run of inserts moves each row rarely.
    for (TLine& line : rows_)
      if (line.capacity() == line.size()) line.reserve(line.size() + line.size() / 8 + 1);
    // From here on nothing allocates: the records only move within their rows.
    for (Longint r = 0; r < RowCount(); ++r) {
      TLine& line = rows_[Idx(r)];
      line.insert(line.begin() + At, std::move(column[Idx(r)]))->Row = r;
    }
    ++cols_;
    RenumberCols(At, cols_ - 1);
  }
  // Removes row (column) At with its records, the later ones closing the gap; then
  // visit(c, r, record) runs for each record whose place changed, at its new place.
  struct TNoVisit {
    void operator()(Longint, Longint, TCell&) const {}
  };
  template <typename Visit = TNoVisit>
  void RemoveRow(Longint At, Visit visit = {}) {
    if (At < 0 || At >= RowCount()) return;
    rows_.erase(rows_.begin() + At);
    if (rows_.empty()) cols_ = 0;
    for (Longint r = At; r < RowCount(); ++r) {
      TLine& line = rows_[Idx(r)];
      for (Longint c = 0; c < cols_; ++c) {
        TCell& cell = line[Idx(c)];
        cell.Row = r;
        visit(c, r, cell);
      }
    }
  }
  template <typename Visit = TNoVisit>
  void RemoveCol(Longint At, Visit visit = {}) {
    if (At < 0 || At >= cols_) return;
    for (TLine& line : rows_) line.erase(line.begin() + At);
    --cols_;
    if (cols_ == 0) rows_.clear();
    for (Longint r = 0; r < RowCount(); ++r) {
      TLine& line = rows_[Idx(r)];
      for (Longint c = At; c < cols_; ++c) {
        TCell& cell = line[Idx(c)];
        cell.Col = c;
        visit(c, r, cell);
      }
    }
  }
  // Moves row (column) From to position To, shifting the ones between by one place.
  void MoveRow(Longint From, Longint To);
  void MoveCol(Longint From, Longint To);

  // Runs fn(record) for every record in row-major order.
  template <typename Fn>
  void ForEach(Fn fn) {
    for (TLine& line : rows_)
      for (TCell& record : line) fn(record);
  }

  // Empty when every row holds ColCount() records and each record's Col and Row name
  // its place; otherwise a description of the first fault found.
  std::string Fault() const;

 private:
  using TLine = std::vector<TCell>;
  static std::size_t Idx(Longint i) { return static_cast<std::size_t>(i); }
  std::size_t Cols() const { return Idx(cols_); }
  bool InStore(Longint Col, Longint Row) const {
    return Col >= 0 && Row >= 0 && Col < cols_ && Row < RowCount();
  }
  template <typename Make>
  static TLine MakeLine(Longint Count, Make make) {
    TLine line;
    line.reserve(Idx(Count));
    for (Longint i = 0; i < Count; ++i) line.push_back(make(i));
    return line;
  }
  // Col and Row of the records in rows (columns) First..Last := their place.
  void RenumberRows(Longint First, Longint Last);
  void RenumberCols(Longint First, Longint Last);

  std::vector<TLine> rows_;
  Longint cols_ = 0;
};

}  // namespace calcora
