// The grid's cells on the clipboard: a block of entries with their looks, and the
// three forms it travels in (tab-separated text, an HTML table, the grid's own CBOR).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include "calcora/grid/cell.h"
#include "calcora/grid/export.h"

namespace calcora::clipboard_detail {

// The grid's own MIME type: entries, types, formats and styles, in CBOR.
inline constexpr char CellsMimeType[] = "application/x-calcora-cells";

// What a cell looks like and how it computes, apart from its entry.
struct TCellLook {
  Tctype CellType = ctformula;
  TFloatFormat Format = ffNumber;
  std::int16_t Decimals = 2;
  TAlignment Alignment = taLeftJustify;
  TFont Font;
  TBrush Brush;
  TColor BorderColor = 0;
  std::int16_t BorderWidth = 0;
  TBorderSides BorderSides;
  TPenStyle BorderStyle = psSolid;
  friend bool operator==(const TCellLook&, const TCellLook&) = default;
};

TCellLook LookOf(const TCell& Cell);
void ApplyLook(const TCellLook& Look, TCell& Cell);

// Cols × Rows entries in row-major order; with looks, LookIndex[i] is the entry's
// place in Looks (empty LookIndex: entries only).
struct TEntryBlock {
  Longint Cols = 0;
  Longint Rows = 0;
  std::vector<std::string> Entries;
  std::vector<TCellLook> Looks;
  std::vector<std::uint32_t> LookIndex;
};

// What a copy takes from the grid: its texts by address (valid while the grid does not
// change), row-major, with the looks as in TEntryBlock.
struct TCopiedCells {
  Longint Cols = 0;
  Longint Rows = 0;
  std::vector<const std::string*> Shown;    // the texts on show
  std::vector<const std::string*> Entries;  // the entries
  std::vector<TCellLook> Looks;
  std::vector<std::uint32_t> LookIndex;
};

// Rows of fields as UTF-8 text: fields are separated by a tab, rows end with a newline;
// a field holding a tab, a line break or a quote is written in quotes, a quote inside
// doubled.
CALCORA_AUTOTEST_EXPORT QByteArray WriteDelimited(const std::vector<const std::string*>& Fields,
                                                  Longint Cols, Longint Rows);
// Reads that text (UTF-8) back (CR LF and a lone CR end a row too; a last empty row is no row).
// Rows shorter than the longest are filled with empty fields.
CALCORA_AUTOTEST_EXPORT TEntryBlock ReadDelimited(std::string_view Text);
// An HTML document (UTF-8) holding the fields as one <table>.
CALCORA_AUTOTEST_EXPORT QByteArray WriteHtmlTable(const std::vector<const std::string*>& Fields,
                                                  Longint Cols, Longint Rows);
// The first table of an HTML document, read by Qt's HTML reader (a spanned cell's text
// in its first place); false when the document holds no table.
CALCORA_AUTOTEST_EXPORT bool ReadHtmlTable(const QString& Html, TEntryBlock& Block);
// The grid's own form and back (false for data that is not a well-formed block).
CALCORA_AUTOTEST_EXPORT QByteArray WriteCells(const TCopiedCells& Cells);
CALCORA_AUTOTEST_EXPORT bool ReadCells(const QByteArray& Data, TEntryBlock& Block);

}  // namespace calcora::clipboard_detail
