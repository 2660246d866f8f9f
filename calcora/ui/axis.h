// The two axes of a grid. The base grid's geometry and scrolling and the grid's
// structural steps and sums are each written once for both. Not part of the API.
#pragma once

namespace calcora {

enum class TAxisKind { Cols, Rows };

// The other axis: the one a line of `a` runs along.
constexpr TAxisKind Across(TAxisKind a) { return a == TAxisKind::Cols ? TAxisKind::Rows : TAxisKind::Cols; }

// Of a column and a row index, the one that counts lines of axis `a`.
template <typename T>
constexpr T& Pick(TAxisKind a, T& col, T& row) {
  return a == TAxisKind::Cols ? col : row;
}

}  // namespace calcora
