// TCell: the record every grid cell carries, header cells included. A plain record
// of public fields; the grid keeps one per cell in row-major order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "calcora/grid/enums.h"
#include "calcora/runtime/real.h"
#include "calcora/ui/graphics.h"

namespace calcora {

class TCheckBox;
class TComboBox;
class TButton;
class TSpinEdit;

// The four kinds of control a cell can hold (one of each at most).
enum class TCellControlKind : std::uint8_t { CheckBox, ComboBox, Button, SpinEdit };

enum TBorderSide : std::uint8_t { bdAll, bdLeft, bdTop, bdRight, bdBottom, bdNone };

// A set of TBorderSide in one byte, bit n for member n ([bdNone] is 32).
class TBorderSides {
 public:
  constexpr TBorderSides() = default;
  constexpr TBorderSides(std::initializer_list<TBorderSide> sides) {
    for (TBorderSide s : sides) FBits = static_cast<std::uint8_t>(FBits | (1u << s));
  }
  constexpr bool Contains(TBorderSide s) const { return (FBits >> s) & 1u; }
  constexpr void Include(TBorderSide s) { FBits = static_cast<std::uint8_t>(FBits | (1u << s)); }
  constexpr void Exclude(TBorderSide s) { FBits = static_cast<std::uint8_t>(FBits & ~(1u << s)); }
  constexpr std::uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TBorderSides, TBorderSides) = default;

 private:
  std::uint8_t FBits = 0;
};

// Fields ordered so that a record stays small on big sheets: the one-byte fields fill
// the padding that Font and Brush leave at their ends (no_unique_address lets them).
struct TCell {
  std::string Formula;    // the text as entered (at most 255 characters)
  std::string CellValue;  // the computed text to show
  [[no_unique_address]] TFont Font;  // owned
  Tctype CellType = ctnone;
  bool Modified = false;  // changed since last computed
  TBorderSides BorderSides;
  [[no_unique_address]] TBrush Brush;  // owned
  TPenStyle BorderStyle = psSolid;
  TAlignment Alignment = taLeftJustify;
  bool Locked = false;    // refuses to become the current cell
  Longint Col = 0;        // kept equal to the cell's position
  Longint Row = 0;
  TColor BorderColor = 0;
  std::int16_t BorderWidth = 0;  // outline width, also the text's indent from its edge
  std::int16_t Decimals = 0;
  TFloatFormat Format = ffGeneral;
  Talignoptions ObjectAlignment = alcenter;
  std::unique_ptr<TBitmap> Bitmap;  // owned; drawn instead of the text
  // Embedded controls; owned by the grid's parent, not by the cell.
  TCheckBox* CheckBox = nullptr;
  TComboBox* ComboBox = nullptr;
  TButton* Button = nullptr;
  TSpinEdit* SpinEdit = nullptr;
};

}  // namespace calcora
