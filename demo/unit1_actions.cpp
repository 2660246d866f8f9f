// TForm1's two actions: "Execute Method" (the method table) and "Set Formulas".
//
// Sections:
//   1. The panel's settings — alignment, decimals, format and cell type.
//   2. Dialogs — colour, font and bitmap file, each answered or cancelled.
//   3. The method table — one entry per item of the methods list, in its order.
//   4. The buttons' handlers.
//
// Call flow: Button1 clicked → RunFromClick → Button1Click → the picked entry's step
// (with the settings of section 1 or a dialog of section 2) → its header rewrite →
// the status line; the grid gets the focus back. Button2 clicked → Button2Click.
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <array>
#include <string_view>

#include "demo/unit1.h"
#include "calcora/ui/controls.h"

namespace calcora {

// ---------------------------------------------------------------------------
// 1. The panel's settings
// ---------------------------------------------------------------------------

namespace {

// The item picked in a list, or nothing while none is (or the user is typing).
std::optional<std::string> PickedItem(const TComboBox& box) {
  if (box.ItemIndex() < 0) return std::nullopt;
  return box.Item(box.ItemIndex());
}

template <typename Value, std::size_t N>
std::optional<Value> Named(const std::array<std::pair<std::string_view, Value>, N>& names,
                           const std::optional<std::string>& name) {
  if (name)
    for (const auto& [text, value] : names)
      if (text == *name) return value;
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, TFloatFormat>, 5> FormatNames = {{
    {"ffCurrency", ffCurrency},
    {"ffFixed", ffFixed},
    {"ffNumber", ffNumber},
    {"ffGeneral", ffGeneral},
    {"ffExponent", ffExponent},
}};

constexpr std::array<std::pair<std::string_view, Tctype>, 4> CellTypeNames = {{
    {"cttext", cttext},
    {"ctformula", ctformula},
    {"ctdate", ctdate},
    {"cttime", cttime},
}};

}  // namespace

TAlignment TForm1::SelectedAlignment() const {
  if (RadioButton1->Checked()) return taLeftJustify;
  if (RadioButton2->Checked()) return taRightJustify;
  return taCenter;
}

std::int16_t TForm1::SelectedDecimals() const {
  // The spin edit keeps to 0..20; a value past int16 cannot reach here.
  return static_cast<std::int16_t>(SpinEdit1->Value());
}

TFloatFormat TForm1::SelectedFormat() const {
  return Named(FormatNames, PickedItem(*ComboBox2)).value_or(ffGeneral);
}

std::optional<Tctype> TForm1::SelectedCellType() const {
  return Named(CellTypeNames, PickedItem(*ComboBox3));
}

// ---------------------------------------------------------------------------
// 2. Dialogs
// ---------------------------------------------------------------------------

std::optional<TBrush> TForm1::ChooseBrush() {
  if (ColorDialog1->exec() != QDialog::Accepted) return std::nullopt;
  TBrush brush;  // the other settings stay at their defaults
  brush.Color = FromQColor(ColorDialog1->selectedColor());
  return brush;
}

std::optional<TFont> TForm1::ChooseFont() {
  if (FontDialog1->exec() != QDialog::Accepted) return std::nullopt;
  // Qt's font dialog has no colour: the font keeps the dialog's, window text.
  return TFont::FromQFont(FontDialog1->selectedFont(), clWindowText);
}

std::optional<std::string> TForm1::ChooseBitmapFile() {
  if (OpenDialog1->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = OpenDialog1->selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front().toStdString();
}

// ---------------------------------------------------------------------------
// 3. The method table
// ---------------------------------------------------------------------------

namespace {

// Which header texts an entry writes again once its method has run.
enum class THeaders : std::uint8_t { None, Rows, Both };

struct TMethodEntry {
  void (*Run)(TForm1& form, TCalcora& grid, Longint col, Longint row);
  THeaders Afterwards = THeaders::None;
};

// The entries that take a brush, a font or a picture run their dialog first; a
// cancelled dialog ends the entry. The objects made here live for the one call:
// the grid keeps copies.
template <auto Choose, typename Apply>
void WithChosen(TForm1& form, Apply apply) {
  if (const auto chosen = (form.*Choose)()) apply(*chosen);
}

template <typename Apply>
void WithBrush(TForm1& form, Apply apply) {
  WithChosen<&TForm1::ChooseBrush>(form, apply);
}

template <typename Apply>
void WithFont(TForm1& form, Apply apply) {
  WithChosen<&TForm1::ChooseFont>(form, apply);
}

constexpr std::array<const char*, 10> ComboItems = {"One", "Two",   "Three", "Four", "Five",
                                                    "Six", "Seven", "Eight", "Nine", "Ten"};

// Indexed as the methods list's items.
const std::array<TMethodEntry, 32> MethodTable = {{
    /*  0 AddCol */ {[](TForm1&, TCalcora& g, Longint, Longint) { g.AddCol(); }, THeaders::Both},
    /*  1 AddRow */ {[](TForm1&, TCalcora& g, Longint, Longint) { g.AddRow(); }},
    /*  2 ClearBitmap */ {[](TForm1&, TCalcora& g, Longint c, Longint r) { g.ClearBitmap(c, r); }},
    /*  3 DeleteCol */
    {[](TForm1&, TCalcora& g, Longint c, Longint) { g.DeleteCol(c); }, THeaders::Both},
    /*  4 DeleteRow */ {[](TForm1&, TCalcora& g, Longint, Longint r) { g.DeleteRow(r); }},
    /*  5 HideCol */ {[](TForm1&, TCalcora& g, Longint c, Longint) { g.HideCol(c); }},
    /*  6 HideRow */ {[](TForm1&, TCalcora& g, Longint, Longint r) { g.HideRow(r); }},
    /*  7 InsertCol */
    {[](TForm1&, TCalcora& g, Longint c, Longint) { g.InsertCol(c); }, THeaders::Both},
    /*  8 InsertRow */
    {[](TForm1&, TCalcora& g, Longint, Longint r) { g.InsertRow(r); }, THeaders::Rows},
    /*  9 LockCell */ {[](TForm1&, TCalcora& g, Longint c, Longint r) { g.LockCell(c, r); }},
    /* 10 LockCol */ {[](TForm1&, TCalcora& g, Longint c, Longint) { g.LockCol(c); }},
    /* 11 LockRow */ {[](TForm1&, TCalcora& g, Longint, Longint r) { g.LockRow(r); }},
    /* 12 MakeButton */
    {[](TForm1&, TCalcora& g, Longint c, Longint r) { g.MakeButton(c, r, "Button", ""); }},
    /* 13 MakeCheckBox */
    {[](TForm1&, TCalcora& g, Longint c, Longint r) { g.MakeCheckBox(c, r, "Checkbox", true, ""); }},
    /* 14 MakeComboBox */
    {[](TForm1&, TCalcora& g, Longint c, Longint r) {
      g.MakeComboBox(c, r, csDropDown, "");
      for (const char* item : ComboItems) g.AddComboItem(c, r, item);
    }},
    /* 15 MakeNewSheet */ {[](TForm1&, TCalcora& g, Longint, Longint) { g.MakeNewSheet(); }},
    /* 16 MakeSpinEdit */
    {[](TForm1&, TCalcora& g, Longint c, Longint r) { g.MakeSpinEdit(c, r, 0, ""); }},
    /* 17 PutBitMap */
    {[](TForm1& f, TCalcora& g, Longint c, Longint r) {
      WithChosen<&TForm1::ChooseBitmapFile>(f, [&](const std::string& file) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);  // not a readable picture: the error goes to the user
        g.PutBitMap(c, r, bitmap);
      });
    }},
    /* 18 SetCellBrush */
    {[](TForm1& f, TCalcora& g, Longint c, Longint r) {
      WithBrush(f, [&](const TBrush& b) { g.SetCellBrush(c, r, b); });
    }},
    /* 19 SetColBrush */
    {[](TForm1& f, TCalcora& g, Longint c, Longint) {
      WithBrush(f, [&](const TBrush& b) { g.SetColBrush(c, b); });
    }},
    /* 20 SetRowBrush */
    {[](TForm1& f, TCalcora& g, Longint, Longint r) {
      WithBrush(f, [&](const TBrush& b) { g.SetRowBrush(r, b); });
    }},
    /* 21 SetCellFont */
    {[](TForm1& f, TCalcora& g, Longint c, Longint r) {
      WithFont(f, [&](const TFont& font) { g.SetCellFont(c, r, font); });
    }},
    /* 22 SetColFont */
    {[](TForm1& f, TCalcora& g, Longint c, Longint) {
      WithFont(f, [&](const TFont& font) { g.SetColFont(c, font); });
    }},
    /* 23 SetRowFont */
    {[](TForm1& f, TCalcora& g, Longint, Longint r) {
      WithFont(f, [&](const TFont& font) { g.SetRowFont(r, font); });
    }},
    /* 24 SetCellAlignment */
    {[](TForm1& f, TCalcora& g, Longint c, Longint r) {
      g.SetCellAlignment(c, r, f.SelectedAlignment());
    }},
    /* 25 SetColAlignment */
    {[](TForm1& f, TCalcora& g, Longint c, Longint) {
      g.SetColAlignment(c, f.SelectedAlignment());
    }},
    /* 26 SetRowAlignment */
    {[](TForm1& f, TCalcora& g, Longint, Longint r) {
      g.SetRowAlignment(r, f.SelectedAlignment());
    }},
    /* 27 SetCellFormat */
    {[](TForm1& f, TCalcora& g, Longint c, Longint r) {
      g.SetCellFormat(c, r, f.SelectedFormat(), f.SelectedDecimals());
    }},
    /* 28 SetColFormat */
    {[](TForm1& f, TCalcora& g, Longint c, Longint) {
      g.SetColFormat(c, f.SelectedFormat(), f.SelectedDecimals());
    }},
    /* 29 SetRowFormat */
    {[](TForm1& f, TCalcora& g, Longint, Longint r) {
      g.SetRowFormat(r, f.SelectedFormat(), f.SelectedDecimals());
    }},
    /* 30 SetCellType */
    {[](TForm1& f, TCalcora& g, Longint c, Longint r) {
      if (const std::optional<Tctype> type = f.SelectedCellType()) g.SetCellType(c, r, *type);
    }},
    /* 31 UnlockAllCells */ {[](TForm1&, TCalcora& g, Longint, Longint) { g.UnlockAllCells(); }},
}};

}  // namespace

// ---------------------------------------------------------------------------
// 4. The buttons' handlers
// ---------------------------------------------------------------------------

void TForm1::Button1Click() {
  const int i = ComboBox1->ItemIndex();
  if (i < 0 || i >= static_cast<int>(MethodTable.size())) return;
  const TMethodEntry& entry = MethodTable[static_cast<std::size_t>(i)];
  entry.Run(*this, *Calcora1, Calcora1->Col(), Calcora1->Row());
  if (entry.Afterwards == THeaders::Both) SetColumnHeaders();
  if (entry.Afterwards != THeaders::None) SetRowHeaders();
  // The status line follows what the method did to the current cell (its type, or
  // the current cell itself when the sheet changed shape).
  Calcora1Click();
}

void TForm1::Button2Click() {
  TCalcora& g = *Calcora1;
  for (Longint col : {1, 2}) {
    const std::string name = col == 1 ? "a" : "b";
    std::string sum = "=";
    for (Longint r = 1; r <= 10; ++r) {
      g.SetCellType(col, r, ctformula);
      // Column 1 holds the numbers, column 2 refers to them.
      g.SetCellText(col, r, col == 1 ? std::to_string(r) : "=a" + std::to_string(r));
      sum += (r > 1 ? "+" : "") + name + std::to_string(r);
    }
    g.SetColAlignment(col, taRightJustify);
    g.SetCellType(col, 11, ctformula);
    g.SetCellText(col, 11, sum);
  }
}

}  // namespace calcora
