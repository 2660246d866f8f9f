// What the cell-control files share: a cell's control of one kind seen through its
// common sides (widget, control), and the default names.
#pragma once

#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "calcora/grid/cell.h"
#include "calcora/ui/controls.h"

namespace calcora::controls_detail {

// The kinds in the orders the grid treats them: placing, hiding, renaming.
inline constexpr TCellControlKind PlaceOrder[] = {TCellControlKind::CheckBox, TCellControlKind::SpinEdit,
                                                  TCellControlKind::ComboBox, TCellControlKind::Button};
inline constexpr TCellControlKind HideOrder[] = {TCellControlKind::CheckBox, TCellControlKind::ComboBox,
                                                 TCellControlKind::Button, TCellControlKind::SpinEdit};
inline constexpr TCellControlKind RenameOrder[] = {TCellControlKind::ComboBox, TCellControlKind::SpinEdit,
                                                   TCellControlKind::Button, TCellControlKind::CheckBox};

// Calls f with the cell's field for `kind` (a reference to the typed pointer).
template <typename F>
decltype(auto) WithField(TCell& cell, TCellControlKind kind, F f) {
  switch (kind) {
    case TCellControlKind::CheckBox: return f(cell.CheckBox);
    case TCellControlKind::ComboBox: return f(cell.ComboBox);
    case TCellControlKind::Button: return f(cell.Button);
    case TCellControlKind::SpinEdit: break;
  }
  return f(cell.SpinEdit);
}

inline QWidget* Widget(const TCell& cell, TCellControlKind kind) {
  return WithField(const_cast<TCell&>(cell), kind, [](auto* control) -> QWidget* { return control; });
}
inline TControl* Control(const TCell& cell, TCellControlKind kind) {
  return WithField(const_cast<TCell&>(cell), kind, [](auto* control) -> TControl* { return control; });
}

inline bool HoldsControl(const TCell& cell) {
  return cell.CheckBox || cell.ComboBox || cell.Button || cell.SpinEdit;
}

// A spin edit or combo box stands on its cell's bottom edge and grows its row and
// column; a check box or button hangs from the top-left corner.
inline bool StandsOnBottom(TCellControlKind kind) {
  return kind == TCellControlKind::SpinEdit || kind == TCellControlKind::ComboBox;
}

// Checkboxcol2row3, Buttoncol2row3, Combocol2row3, Spineditcol2row3.
inline std::string DefaultName(TCellControlKind kind, Longint col, Longint row) {
  const char* prefix = kind == TCellControlKind::CheckBox   ? "Checkboxcol"
                       : kind == TCellControlKind::Button   ? "Buttoncol"
                       : kind == TCellControlKind::ComboBox ? "Combocol"
                                                            : "Spineditcol";
  return prefix + std::to_string(col) + "row" + std::to_string(row);
}

// Inserts into or erases from an ascending vector of unique values (store indices,
// controls).
template <typename T>
void InsertSorted(std::vector<T>& v, T value) {
  const auto at = std::lower_bound(v.begin(), v.end(), value);
  if (at == v.end() || *at != value) v.insert(at, value);
}
template <typename T>
bool EraseSorted(std::vector<T>& v, T value) {
  const auto at = std::lower_bound(v.begin(), v.end(), value);
  if (at == v.end() || *at != value) return false;
  v.erase(at);
  return true;
}

}  // namespace calcora::controls_detail
