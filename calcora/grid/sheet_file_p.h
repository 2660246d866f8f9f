// The sheet files' shared part: a sheet as plain data (what a file holds, read
// whole before the grid is touched), taken from a grid and put into one, and the
// readers and writers of each format over it. Not part of the API.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string_view>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "calcora/grid/grid.h"

namespace calcora::sheet_file {

// One control of a cell.
struct TControlImage {
  TCellControlKind Kind = TCellControlKind::Button;
  std::string Name;
  std::string Text;  // a button's or check box's caption, a combo box's or spin edit's text
  bool Checked = false;
  TComboBoxStyle Style = csDropDown;
  std::vector<std::string> Items;
  Longint Value = 0;  // a spin edit's
  friend bool operator==(const TControlImage&, const TControlImage&) = default;
};

// A cell's record without its pointers: the bitmap as PNG, the controls as images.
struct TRecordImage {
  std::string Formula;
  std::string CellValue;
  TFont Font;
  TBrush Brush;
  TColor BorderColor = 0;
  std::int16_t BorderWidth = 0;
  std::int16_t Decimals = 0;
  Tctype CellType = ctnone;
  bool Modified = false;
  TBorderSides BorderSides;
  TPenStyle BorderStyle = psSolid;
  TAlignment Alignment = taLeftJustify;
  bool Locked = false;
  TFloatFormat Format = ffGeneral;
  Talignoptions ObjectAlignment = alcenter;
  QByteArray BitmapPng;  // empty: no bitmap
  std::vector<TControlImage> Controls;
  friend bool operator==(const TRecordImage&, const TRecordImage&) = default;
};

struct TSettingsImage {
  bool DefaultNaming = true;
  Talignoptions ObjectAlignment = alcenter;
  Tsoptions Showoptions = ssvalue;
  bool ShowZeros = false;
  Tcoptions CalcOrder = coRows;
  bool CalcOnChange = true;
  TFloatFormat DefaultCellformat = ffGeneral;
  Tctype DefaultCellType = ctnone;
  std::int16_t Decimals = 0;
  bool StretchBitmap = false;
  TAlignment DefaultCellAlignment = taLeftJustify;
  TColor FixedColor = clBtnFace;
  int GridLineWidth = 1;
  std::uint32_t Options = 0;
  friend bool operator==(const TSettingsImage&, const TSettingsImage&) = default;
};

struct TSheetImage {
  Longint ColCount = 0;
  Longint RowCount = 0;
  int FixedCols = 0;
  int FixedRows = 0;
  int DefaultColWidth = 64;
  int DefaultRowHeight = 24;
  std::vector<int> ColWidths;
  std::vector<int> RowHeights;
  TSettingsImage Settings;
  std::vector<std::string> Texts;  // the base grid's texts, row-major
  // Row-major too; empty when the grid had built no records yet.
  std::vector<TRecordImage> Records;
};

// The grid as data (what a failed load puts back).
CALCORA_AUTOTEST_EXPORT TSheetImage Capture(const TCalcora& grid);

// A Calcora sheet as read: the sheet's counts, sizes and settings (Texts and Records
// empty), the two default records, and where its list of cells lies in its bytes. The
// reader goes over the cells once to check them all (so that a fault is found before
// the grid changes) and once more, by ReadCalcoraCells, to hand each to the grid: no
// copy of a million cells is built between the file and the grid.
struct TSheetFile {
  TSheetImage Sheet;
  TRecordImage Normal, Fixed;
  QByteArray Bytes;  // the document as CBOR
  qsizetype CellsAt = 0;
  std::vector<std::string> ControlNames;  // of the listed cells' controls
  bool HasControls = false;
};
// One listed cell as the file gives it, valid during the visit only. Formula, CellValue,
// CellType, Text: null where the file leaves them to the default record (Text: the
// base grid's text where it differs from the value). Rich: for a cell with any other
// field, its default record with all of the file's fields over it.
struct TListedCell {
  std::size_t Index = 0;  // row-major
  const std::string* Formula = nullptr;
  const std::string* CellValue = nullptr;
  const Tctype* CellType = nullptr;
  const std::string* Text = nullptr;
  const TRecordImage* Rich = nullptr;
};
using TCellVisit = std::function<void(const TListedCell&)>;
// The file put into the grid. Apply first checks what the grid would refuse (the size,
// the control names), so that a refusal comes before any change.
void Apply(TCalcora& grid, const TSheetFile& file, const QString& name);

// The Calcora sheet format (sheet_file_calcora.cpp), written as it goes: `cell` gives
// one cell's record and base-grid text at a time, row by row.
using TCellSource = std::function<void(Longint c, Longint r, TRecordImage& record, std::string& text)>;
QByteArray WriteCalcoraSheet(const TSheetImage& sheet, const TCellSource& cell);
TSheetFile ReadCalcoraSheet(const QByteArray& bytes, const QString& name, TFileReport& report);
// The listed cells of a file ReadCalcoraSheet has read, row by row.
void ReadCalcoraCells(const TSheetFile& file, const TCellVisit& visit);

// CSV and TSV (sheet_file_csv.cpp): the fields of the scrollable cells, as rows.
using TTextTable = std::vector<std::vector<std::string>>;
QByteArray WriteDelimited(const TTextTable& table, char separator);
// Raises EFileError for a file that is not UTF-8 text or whose quoting is broken.
CALCORA_AUTOTEST_EXPORT TTextTable ReadDelimited(const QByteArray& bytes, char separator,
                                               const QString& name);

// Formulas to and from the spreadsheet's language (sheet_file_formulas.cpp). A cell's
// number by (column, row) counted from the first scrollable cell, as cell names count;
// nullopt for one that holds no number. An entry goes out only when the spreadsheet
// computes it within `tolerance` of `expected`, the grid's result.
using TCellNumber = std::function<std::optional<double>(Longint, Longint)>;
CALCORA_AUTOTEST_EXPORT std::optional<std::string> ToSpreadsheetFormula(
    std::string_view entry, const TCellNumber& cell, double expected, double tolerance);
// How far a number may be from the one a cell of this format shows and still show
// the same: the digits of the grid's reals, and the rounding of a fixed format.
double ShownTolerance(TFloatFormat format, int decimals, double value);
// The spreadsheet's formula as the grid's entry; nullopt outside the grid's language.
CALCORA_AUTOTEST_EXPORT std::optional<std::string> FromSpreadsheetFormula(std::string_view formula);

// XLSX written with libxlsxwriter (sheet_file_xlsx.cpp); the formulas it writes as
// values are counted in the report.
QByteArray WriteXlsx(const TCalcora& grid, const QString& name, TFileReport& report);
// XLSX and ODS read with liborcus (sheet_file_orcus.cpp) and put into the grid.
void LoadPacked(TCalcora& grid, const QByteArray& bytes, TFileFormat format, const QString& name,
                TFileReport& report);
// Tests only: the loads of XLSX and ODS enter every cell through SetCellFormat,
// SetCellType and SetCellText, one cell after the other, instead of writing the
// records (the two are compared).
CALCORA_AUTOTEST_EXPORT void SetPackedEntriesOneByOne(bool on);

// A sheet of `cols` by `rows` with new records (the header texts kept), filled by
// `fill`; on a failure the grid is put back as it was, `before` (its Capture, taken
// by the caller while nothing changed it since; sheet_file.cpp).
void PutEntries(TCalcora& grid, const TSheetImage& before, Longint cols, Longint rows, const QString& name,
                const std::function<void()>& fill);

// The message of a file error: "Cannot read 'name': what".
EFileError ReadError(const QString& name, const std::string& what);
EFileError WriteError(const QString& name, const std::string& what);

// The most a file may hold uncompressed (the size bound of a packed file's parts).
inline constexpr std::int64_t MaxUnpackedBytes = std::int64_t{1} << 30;

}  // namespace calcora::sheet_file
