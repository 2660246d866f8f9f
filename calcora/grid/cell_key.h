// Row-major cell positions, as the store indexes its records and the recalculation
// state keys its cells: row * width + column, for a sheet `cols` wide (the store's
// width, which after a direct count change is not always the grid's).
#pragma once

#include "calcora/runtime/real.h"

namespace calcora {

template <typename Key>
constexpr Key CellKeyOf(Longint col, Longint row, Key cols) {
  return static_cast<Key>(row) * cols + static_cast<Key>(col);
}
template <typename Key>
constexpr Longint KeyCol(Key key, Key cols) {
  return static_cast<Longint>(key % cols);
}
template <typename Key>
constexpr Longint KeyRow(Key key, Key cols) {
  return static_cast<Longint>(key / cols);
}

// Orders the keys of a sheet `Cols` wide column by column, each from the top.
template <typename Key>
struct TColumnMajor {
  Key Cols;
  constexpr bool operator()(Key a, Key b) const {
    return a % Cols != b % Cols ? a % Cols < b % Cols : a < b;
  }
};

}  // namespace calcora
