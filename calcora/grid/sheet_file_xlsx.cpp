// XLSX written with libxlsxwriter: the scrollable cells from A1 on (cell names count
// from there, so formulas keep their references), with their values, number formats,
// styles, sizes, hidden lines, bitmaps and controls. The header cells are the grid's
// labels and are not written.
#include <xlsxwriter.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <tuple>

#include "calcora/grid/sheet_file_p.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"
#include "calcora/ui/controls.h"

namespace calcora::sheet_file {

namespace {

// The format's own limits, 2^20 rows and 2^14 columns. Write tests them before any cell is
// written, so Row and Col can narrow a grid index to the library's smaller types without losing
// bits.
constexpr Longint MaxXlsxRows = 1048576;
constexpr Longint MaxXlsxCols = 16384;

// A system colour is a flagged index, not an RGB value; FormatOf leaves such colours unset, so the
// spreadsheet uses its own default there.
bool IsSystemColor(TColor c) { return (c & clSystemBit) != 0; }
// TColor keeps red in its low byte, the library wants it in the high one: 0x0000FF (red) becomes
// 0xFF0000. Bits above the 24 colour bits are masked away.
lxw_color_t Rgb(TColor c) {
  return static_cast<lxw_color_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

// The shown text as a number, for cells that show one.
std::optional<double> NumberOf(const std::string& shown, TFloatFormat format) {
  Extended v = 0;
  // The format's decoration has to come off before parsing; an empty or unparsable text gives
  // nullopt, which WriteCell takes as "write it as a string".
  if (shown.empty() || !TryStrToFloat(StripNumberFormat(shown, format), v)) return std::nullopt;
  return static_cast<double>(v);
}

// The bound matters: a negative count cast to size_t would ask for an enormous string.
std::string Zeros(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), '0'); }

// The spreadsheet's number format for the grid's format and decimals.
std::string NumberFormat(TFloatFormat format, int decimals) {
  // Two decimals give ".00"; zero or fewer give no point at all, as a bare "0." would show a
  // trailing point.
  const std::string fraction = decimals > 0 ? "." + Zeros(std::min(decimals, 18)) : "";
  switch (format) {
    case ffGeneral: return "General";
    case ffFixed: return "0" + fraction;
    case ffNumber: return "#,##0" + fraction;
    // Here the decimals set the digits of the exponent, not of the mantissa, which has 17 places
    // in each case: decimals 2 ends in "E+00", decimals 0 is raised to 1 and ends in "E+0".
    case ffExponent: return "0." + Zeros(17) + "E+" + Zeros(std::clamp(decimals, 1, 4));
    case ffCurrency: {
      const FormatSettings& s = Settings();
      // The currency string is quoted so that letters in it are shown instead of being read as
      // format codes.
      const std::string cur = "\"" + s.CurrencyString + "\"", num = "#,##0" + fraction;
      static const char* positive[] = {"$1", "1$", "$ 1", "1 $"};
      // Both tables are indexed by the settings' pattern numbers, so their order is fixed. In a
      // pattern '$' stands for the currency, '1' for the number, and '-' becomes an escaped minus.
      static const char* negative[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                       "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
      const auto fill = [&](std::string_view pattern) {
        std::string out;
        for (char ch : pattern) {
          if (ch == '$') out += cur;
          else if (ch == '1') out += num;
          else if (ch == '-') out += "\\-";
          else out += ch;
        }
        return out;
      };
      // Positive and negative sections. The spreadsheet drops the sign in the second section, so
      // the pattern has to supply the minus or the brackets. With "$", two decimals and patterns 0
      // and 1 the result is "$"#,##0.00;\-"$"#,##0.00.
      return fill(positive[s.CurrencyFormat % 4]) + ";" + fill(negative[s.NegCurrFormat % 16]);
    }
  }
  return "General";
}

std::string DateFormat(const std::string& shown) {
  const FormatSettings& s = Settings();
  const std::size_t last = shown.rfind(s.DateSeparator);
  const bool shortYear = last != std::string::npos && shown.size() - last - s.DateSeparator.size() <= 2;
  const std::string y = shortYear ? "yy" : "yyyy";
  // The backslash makes the separator literal; a bare slash would be replaced by the date
  // separator of the reader's locale. Month first, 12/31/1999 gives m\/d\/yyyy.
  const std::string sep = "\\" + s.DateSeparator;
  switch (s.ShortDateOrder) {
    case TDateOrder::DMY: return "d" + sep + "m" + sep + y;
    case TDateOrder::YMD: return y + sep + "m" + sep + "d";
    default: return "m" + sep + "d" + sep + y;
  }
}

// The cell keeps no time format, so it is inferred from the shown text: two separators mean
// seconds, a letter A or P means a twelve-hour clock. With ":" as separator, "1:05:09 PM" gives
// "h:mm:ss AM/PM" and "13:05" gives "h:mm".
std::string TimeFormat(const std::string& shown) {
  const FormatSettings& s = Settings();
  const bool seconds = std::count(shown.begin(), shown.end(), s.TimeSeparator.front()) >= 2;
  const bool ampm = shown.find_first_of("AaPp") != std::string::npos;
  return std::string("h:mm") + (seconds ? ":ss" : "") + (ampm ? " AM/PM" : "");
}

// Days since 30 December 1899. That base makes up for the 29 February 1900 which the spreadsheet's
// calendar counts though it never existed: 1 March 1900 gives 61, 1 January 2000 gives 36526.
double DateSerial(const TDate& d) {
  return static_cast<double>(QDate(d.Year, d.Month, d.Day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}
// A time is a fraction of a day: 18:00:00 is 64800 / 86400 = 0.75.
double TimeSerial(const TTime& t) { return (t.Hour * 3600.0 + t.Minute * 60.0 + t.Second) / 86400.0; }

// Writes one grid to one book and is then done: the workbook, its formats and the image bytes
// belong to a single Write call. The grid and the report are held by reference and must outlive
// it.
class TXlsxWriter {
 public:
  TXlsxWriter(const TCalcora& grid, const QString& name, TFileReport& report)
      : g(grid), FName(name), FReport(report) {}

  // The library writes to a path, so the book is built in a temporary folder and read back as
  // bytes. Sizes go first, then the cells row by row; any failure leaves as an exception from
  // WriteError or from the code called.
  QByteArray Write() {
    const Longint rows = g.RowCount() - g.FixedRows(), cols = g.ColCount() - g.FixedCols();
    if (rows > MaxXlsxRows || cols > MaxXlsxCols)
      throw WriteError(FName, "the sheet has more rows or columns than an XLSX file holds");
    // Its destructor removes the folder on each way out, exceptions included.
    QTemporaryDir dir;
    if (!dir.isValid()) throw WriteError(FName, "no folder for the temporary file");
    const QByteArray path = QFile::encodeName(dir.filePath("sheet.xlsx"));
    FBook = workbook_new(path.constData());
    if (FBook == nullptr) throw WriteError(FName, "the XLSX writer could not start");
    FSheet = workbook_add_worksheet(FBook, nullptr);
    try {
      WriteSizes();
      for (Longint r = g.FixedRows(); r < g.RowCount(); ++r)
        for (Longint c = g.FixedCols(); c < g.ColCount(); ++c) WriteCell(c, r);
    } catch (...) {
      // Closing is also what frees the workbook, so it must happen on failure too. Its result is
      // dropped in favour of the error already under way.
      workbook_close(FBook);
      throw;
    }
    // The file is assembled and packed only here, so a full disk, for instance, shows up at this
    // point. Afterwards FBook, FSheet and the formats in FFormats are freed and must not be used.
    const lxw_error closed = workbook_close(FBook);
    if (closed != LXW_NO_ERROR) throw WriteError(FName, lxw_strerror(closed));
    QFile out(dir.filePath("sheet.xlsx"));
    if (!out.open(QIODevice::ReadOnly)) throw WriteError(FName, out.errorString().toStdString());
    // Notes holds the cell names gathered by CountAsValue until now and is wrapped in the full
    // sentence once, after the last cell: "2 formula(s) ... (cell (3, 1), cell (2, 4))".
    if (FReport.FormulasAsValues > 0)
      FReport.Notes = std::to_string(FReport.FormulasAsValues) +
                      " formula(s) with no counterpart in XLSX were written as their values (" +
                      FReport.Notes + ")";
    return out.readAll();
  }

 private:
  // Grid index to zero-based sheet index: with one fixed row, grid row 1 becomes 0, the
  // spreadsheet's row 1. Callers pass scrollable cells only, as a header index would go negative
  // and wrap.
  lxw_row_t Row(Longint r) const { return static_cast<lxw_row_t>(r - g.FixedRows()); }
  lxw_col_t Col(Longint c) const { return static_cast<lxw_col_t>(c - g.FixedCols()); }

  // Stops the whole write at the first cell the library refuses, such as one with a text above
  // 32,767 characters. The message gives grid coordinates, headers counted, so c and r are passed
  // beside the sheet's own row and column.
  void Check(lxw_error e, Longint c, Longint r) {
    if (e != LXW_NO_ERROR)
      throw WriteError(FName, "cell (" + std::to_string(c) + ", " + std::to_string(r) +
                                  "): " + lxw_strerror(e));
  }

  void WriteSizes() {
    lxw_row_col_options hidden{};
    hidden.hidden = 1;
    for (Longint c = g.FixedCols(); c < g.ColCount(); ++c) {
      const int w = g.ColWidths(c);
      // Width 0 is how the grid hides a column. It is written as hidden with the default width, so
      // that unhiding it in the spreadsheet brings back a usable column.
      if (w == 0) worksheet_set_column_pixels_opt(FSheet, Col(c), Col(c), g.DefaultColWidth(), nullptr, &hidden);
      else if (w != 64) worksheet_set_column_pixels(FSheet, Col(c), Col(c), w, nullptr);
    }
    for (Longint r = g.FixedRows(); r < g.RowCount(); ++r) {
      const int h = g.RowHeights(r);
      if (h == 0) worksheet_set_row_pixels_opt(FSheet, Row(r), g.DefaultRowHeight(), nullptr, &hidden);
      else worksheet_set_row_pixels(FSheet, Row(r), h, nullptr);
    }
  }

  // One format per look, shared by the cells that have it.
  // What makes a cell's format in the spreadsheet: cells alike share one.
  struct TFormatKey {
    std::string NumberFormat;
    TAlignment Alignment = taLeftJustify;
    TFont Font;
    TBrush Brush;
    TColor BorderColor = 0;
    std::int16_t BorderWidth = 0;
    TBorderSides BorderSides;
    TPenStyle BorderStyle = psSolid;
    // Compares a cell with the key without building a new one, which would copy strings and a font
    // for each cell. The cheap members come first. A member added to the key has to be added here
    // and in Tied.
    bool Fits(const TCell& cell, const std::string& numberFormat) const {
      return Alignment == cell.Alignment && BorderColor == cell.BorderColor &&
             BorderWidth == cell.BorderWidth && BorderStyle == cell.BorderStyle &&
             BorderSides == cell.BorderSides && Brush == cell.Brush && NumberFormat == numberFormat &&
             Font == cell.Font;
    }
    // The parts that order the map. A part missing here would make two different looks equal, and
    // the second cell would get the first one's format.
    auto Tied() const {
      return std::tuple(NumberFormat, Alignment, Font.Name(), Font.Size(), Font.Color(),
                        Font.Style(), Brush.Color, Brush.Style, BorderColor, BorderWidth,
                        BorderSides.Bits(), BorderStyle);
    }
    bool operator<(const TFormatKey& other) const { return Tied() < other.Tied(); }
  };

  // Finds the format for a cell's look in the last one used, then in the map, and only then
  // creates it. The number format is passed in because it is part of the look: the same cell style
  // with "General" and with "0.00" gives two formats. The workbook owns the result.
  lxw_format* FormatOf(const TCell& cell, const std::string& numberFormat) {
    // Neighbours are mostly alike: the last cell's format is tried before the lookup.
    if (FLastFormat != nullptr && FLastKey.Fits(cell, numberFormat)) return FLastFormat;
    TFormatKey key{numberFormat, cell.Alignment, cell.Font, cell.Brush, cell.BorderColor,
                   cell.BorderWidth, cell.BorderSides, cell.BorderStyle};
    if (auto it = FFormats.find(key); it != FFormats.end()) {
      FLastKey = std::move(key);
      return FLastFormat = it->second;
    }
    lxw_format* f = workbook_add_format(FBook);
    format_set_num_format(f, numberFormat.c_str());
    format_set_align(f, cell.Alignment == taRightJustify ? LXW_ALIGN_RIGHT
                        : cell.Alignment == taCenter     ? LXW_ALIGN_CENTER
                                                         : LXW_ALIGN_LEFT);
    const TFont& font = cell.Font;
    format_set_font_name(f, font.Name().c_str());
    // Without a positive size the library's default stays.
    if (font.Size() > 0) format_set_font_size(f, font.Size());
    if (!IsSystemColor(font.Color())) format_set_font_color(f, Rgb(font.Color()));
    if (font.Style() & fsBold) format_set_bold(f);
    if (font.Style() & fsItalic) format_set_italic(f);
    if (font.Style() & fsUnderline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (font.Style() & fsStrikeOut) format_set_font_strikeout(f);
    if (!IsSystemColor(cell.Brush.Color) && cell.Brush.Style != bsClear) {
      // Indexed by the brush style's number, so the entries must keep that enumeration's order.
      static const std::uint8_t patterns[] = {LXW_PATTERN_SOLID, LXW_PATTERN_NONE,
                                              LXW_PATTERN_LIGHT_HORIZONTAL, LXW_PATTERN_LIGHT_VERTICAL,
                                              LXW_PATTERN_LIGHT_DOWN, LXW_PATTERN_LIGHT_UP,
                                              LXW_PATTERN_LIGHT_GRID, LXW_PATTERN_LIGHT_TRELLIS};
      format_set_pattern(f, patterns[cell.Brush.Style % 8]);
      // The library takes the colour of a solid fill from the background; in a hatch the brush
      // colour is that of the lines, which is the pattern's foreground.
      if (cell.Brush.Style == bsSolid) format_set_bg_color(f, Rgb(cell.Brush.Color));
      else format_set_fg_color(f, Rgb(cell.Brush.Color));
    }
    // bdNone wins over any other side in the set.
    if (cell.BorderWidth > 0 && cell.BorderStyle != psClear && !cell.BorderSides.Contains(bdNone)) {
      std::uint8_t style = cell.BorderWidth >= 3 ? LXW_BORDER_THICK
                           : cell.BorderWidth == 2 ? LXW_BORDER_MEDIUM
                                                   : LXW_BORDER_THIN;
      // The spreadsheet has one style for line and weight together, so a broken line replaces the
      // weight chosen above: a dashed border of width 3 becomes a plain dashed one.
      if (cell.BorderStyle == psDash) style = LXW_BORDER_DASHED;
      if (cell.BorderStyle == psDot) style = LXW_BORDER_DOTTED;
      if (cell.BorderStyle == psDashDot) style = LXW_BORDER_DASH_DOT;
      if (cell.BorderStyle == psDashDotDot) style = LXW_BORDER_DASH_DOT_DOT;
      const bool all = cell.BorderSides.Contains(bdAll);
      if (all || cell.BorderSides.Contains(bdLeft)) format_set_left(f, style);
      if (all || cell.BorderSides.Contains(bdTop)) format_set_top(f, style);
      if (all || cell.BorderSides.Contains(bdRight)) format_set_right(f, style);
      if (all || cell.BorderSides.Contains(bdBottom)) format_set_bottom(f, style);
      if (!IsSystemColor(cell.BorderColor)) format_set_border_color(f, Rgb(cell.BorderColor));
    }
    // Copied before the next line moves the key into the map; the other way round FLastKey would
    // be left with moved-from strings.
    FLastKey = key;
    FFormats.emplace(std::move(key), f);
    return FLastFormat = f;
  }

  // A referenced cell's number, as the spreadsheet reads it: an empty cell is 0.
  std::optional<double> Referenced(Longint col, Longint row) const {
    // Formula references count from the first scrollable cell, so with one fixed row and column
    // (0, 0) is the grid's cell (1, 1).
    const Longint c = col + g.FixedCols(), r = row + g.FixedRows();
    const TCell* cell = g.Cell(c, r);
    if (c >= g.ColCount() || r >= g.RowCount() || cell == nullptr) return std::nullopt;
    if (cell->CellValue.empty()) return 0.0;
    // Dates and times give no number here, although WriteCell stores them as serial numbers.
    if (cell->CellType == ctdate || cell->CellType == cttime || cell->CellType == cttext ||
        cell->CellType == ctobject)
      return std::nullopt;
    return NumberOf(cell->CellValue, cell->Format);
  }

  void CountAsValue(Longint c, Longint r) {
    // The first three cells are named, later ones only counted: with five such formulas the count
    // is 5 and Notes lists three.
    if (FReport.FormulasAsValues++ < 3)
      FReport.Notes += (FReport.Notes.empty() ? "" : ", ") + std::string("cell (") + std::to_string(c) +
                       ", " + std::to_string(r) + ")";
  }

  // Picks the one value a cell gets, and the order of the tests decides: a control comes before
  // the cell's own text, then an empty text, a date, a time, plain text, a number and last a
  // formula. Each case returns, so a later one can rely on the earlier ones having failed.
  void WriteCell(Longint c, Longint r) {
    const TCell* cell = g.Cell(c, r);
    if (cell == nullptr) {
      if (!g.Cells(c, r).empty()) Check(worksheet_write_string(FSheet, Row(r), Col(c), g.Cells(c, r).c_str(), nullptr), c, r);
      return;
    }
    const lxw_row_t row = Row(r);
    const lxw_col_t col = Col(c);
    // No return here: the picture lies over the sheet, and the cell beneath still gets its value.
    if (cell->Bitmap && !cell->Bitmap->Empty()) WriteBitmap(*cell, row, col, c, r);
    if (cell->CheckBox) {
      Check(worksheet_write_boolean(FSheet, row, col, cell->CheckBox->Checked(), FormatOf(*cell, "General")), c, r);
      return;
    }
    if (cell->ComboBox) {
      WriteCombo(*cell, row, col, c, r);
      return;
    }
    if (cell->SpinEdit) {
      Check(worksheet_write_number(FSheet, row, col, cell->SpinEdit->Value(), FormatOf(*cell, "General")), c, r);
      return;
    }
    if (cell->Button) {
      Check(worksheet_write_string(FSheet, row, col, cell->Button->Caption().c_str(), FormatOf(*cell, "General")), c, r);
      return;
    }
    const std::string& shown = cell->CellValue;
    const std::string& entry = cell->Formula;
    if (shown.empty()) {
      if (!FDefaultKnown) {
        FDefault = g.Cell(g.ColCount() - 1, g.RowCount() - 1);
        FDefaultKnown = true;
      }
      if (FDefault && SameLook(*cell, *FDefault)) return;
      // A blank is written for the sake of its format; the library ignores a blank that has none.
      Check(worksheet_write_blank(FSheet, row, col, FormatOf(*cell, NumberFormat(cell->Format, cell->Decimals))), c, r);
      return;
    }
    TDate date;
    TTime time;
    // A text that does not parse as a date is not an error: it falls through and is written as a
    // number or a string below. Times do the same.
    if (cell->CellType == ctdate && TryStrToDate(shown, date)) {
      lxw_format* f = FormatOf(*cell, DateFormat(shown));
      const double serial = DateSerial(date);
      // An entry made with @date stays a formula, in either letter case, but its arguments come
      // from the shown date: 5 March 2024 gives DATE(2024,3,5). The serial goes along as the
      // stored result, for programs that do not recalculate on opening.
      if (LowerCase(entry).rfind("@date(", 0) == 0) {
        const std::string formula = "DATE(" + std::to_string(date.Year) + "," + std::to_string(date.Month) +
                                    "," + std::to_string(date.Day) + ")";
        Check(worksheet_write_formula_num(FSheet, row, col, formula.c_str(), f, serial), c, r);
      } else {
        Check(worksheet_write_number(FSheet, row, col, serial, f), c, r);
      }
      return;
    }
    if (cell->CellType == cttime && TryStrToTime(shown, time)) {
      lxw_format* f = FormatOf(*cell, TimeFormat(shown));
      const double serial = TimeSerial(time);
      // As with @date: a shown 13:05:09 gives TIME(13,5,9), with its day fraction as the stored
      // result.
      if (LowerCase(entry).rfind("@time(", 0) == 0) {
        const std::string formula = "TIME(" + std::to_string(time.Hour) + "," + std::to_string(time.Minute) +
                                    "," + std::to_string(time.Second) + ")";
        Check(worksheet_write_formula_num(FSheet, row, col, formula.c_str(), f, serial), c, r);
      } else {
        Check(worksheet_write_number(FSheet, row, col, serial, f), c, r);
      }
      return;
    }
    // Text cells, and cells with Modified set, are written as strings even if they read as
    // numbers.
    const std::optional<double> number =
        cell->CellType == cttext || cell->Modified ? std::nullopt : NumberOf(shown, cell->Format);
    if (!number) {
      Check(worksheet_write_string(FSheet, row, col, shown.c_str(), FormatOf(*cell, "General")), c, r);
      return;
    }
    lxw_format* f = FormatOf(*cell, NumberFormat(cell->Format, cell->Decimals));
    Extended plain = 0;
    // Nothing to compute, so no formula. `plain` only receives the parse; the number written is
    // the one read from the shown text.
    if (entry.empty() || TryStrToFloat(entry, plain) || TryPlainNumber(entry, plain)) {
      Check(worksheet_write_number(FSheet, row, col, *number, f), c, r);
      return;
    }
    // The shown number is the expected result and the tolerance allows for its rounding, so a
    // formula whose spreadsheet result would differ visibly from the grid is not written as one.
    const std::optional<std::string> formula = ToSpreadsheetFormula(
        entry, [this](Longint x, Longint y) { return Referenced(x, y); }, *number,
        ShownTolerance(cell->Format, cell->Decimals, *number));
    if (formula) {
      Check(worksheet_write_formula_num(FSheet, row, col, formula->c_str(), f, *number), c, r);
    } else {
      // The cell keeps the right number but no longer recalculates, which is why the report has to
      // mention it.
      CountAsValue(c, r);
      Check(worksheet_write_number(FSheet, row, col, *number, f), c, r);
    }
  }

  // Compares what FormatOf and NumberFormat turn into a spreadsheet format; text, type, lock and
  // controls are left aside.
  static bool SameLook(const TCell& a, const TCell& b) {
    return a.Font == b.Font && a.Brush == b.Brush && a.Alignment == b.Alignment && a.Format == b.Format &&
           a.Decimals == b.Decimals && a.BorderColor == b.BorderColor && a.BorderWidth == b.BorderWidth &&
           a.BorderSides == b.BorderSides && a.BorderStyle == b.BorderStyle;
  }

  void WriteCombo(const TCell& cell, lxw_row_t row, lxw_col_t col, Longint c, Longint r) {
    const TComboBox& box = *cell.ComboBox;
    Check(worksheet_write_string(FSheet, row, col, box.Text().c_str(), FormatOf(cell, "General")), c, r);
    // The spreadsheet keeps a list of at most 255 characters in the validation itself.
    std::vector<std::string> items;
    std::size_t length = 0;
    for (int i = 0; i < box.ItemCount(); ++i) {
      items.push_back(box.Item(i));
      // One more for the comma after each item. The last item has none, so the sum is one above
      // the joined length, and 256 below stands for 255: two items of 127 give 254 + 2 = 256 and
      // still fit. Bytes are counted, so non-ASCII items reach the bound sooner.
      length += items.back().size() + 1;
    }
    // With no list or one too long the cell keeps just its text.
    if (items.empty() || length > 256) return;
    std::vector<const char*> list;
    // Taken only once `items` is complete, as a growing vector would move its strings and leave
    // these pointers dangling. The library finds the end of the list by the null that follows.
    for (const std::string& item : items) list.push_back(item.c_str());
    list.push_back(nullptr);
    lxw_data_validation validation{};
    validation.validate = LXW_VALIDATION_TYPE_LIST;
    validation.value_list = const_cast<char**>(list.data());
    validation.error_type = LXW_VALIDATION_ERROR_TYPE_WARNING;  // typed texts are the combo box's too
    Check(worksheet_data_validation_cell(FSheet, row, col, &validation), c, r);
  }

  void WriteBitmap(const TCell& cell, lxw_row_t row, lxw_col_t col, Longint c, Longint r) {
    QByteArray& png = FImages.emplace_back();  // the writer reads it when the book closes
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    cell.Bitmap->Image().save(&buffer, "PNG");
    // The pointer is taken after the save, since the array moves while it grows.
    Check(worksheet_insert_image_buffer(FSheet, row, col, reinterpret_cast<const unsigned char*>(png.constData()),
                                        static_cast<std::size_t>(png.size())),
          c, r);
  }

  const TCalcora& g;
  QString FName;
  TFileReport& FReport;
  lxw_workbook* FBook = nullptr;
  lxw_worksheet* FSheet = nullptr;
  std::map<TFormatKey, lxw_format*> FFormats;
  TFormatKey FLastKey;
  lxw_format* FLastFormat = nullptr;
  // A list, so that adding an image leaves the earlier arrays where they are.
  std::list<QByteArray> FImages;
  const TCell* FDefault = nullptr;
  bool FDefaultKnown = false;
};

}  // namespace

// A new writer for each call, as its cached formats die with the book.
QByteArray WriteXlsx(const TCalcora& grid, const QString& name, TFileReport& report) {
  return TXlsxWriter(grid, name, report).Write();
}

}  // namespace calcora::sheet_file
