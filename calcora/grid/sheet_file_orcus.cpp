// XLSX and ODS read with liborcus: the first sheet's values, texts, dates and times,
// number formats where they map, alignment, column widths, row heights and hidden
// lines, collected whole before the grid changes. Formulas within the grid's language
// are entered as formulas; the others enter their cached values, counted.
//
// Call flow: LoadPacked -> liborcus on a thread of its own (TFactory, TSheet: compact
// cells) while the grid's copy is taken -> PutEntries -> the entries and the numbers'
// texts worked out in pieces (EntryOf, ComputeNumber) -> each record written as
// SetCellText would leave it, or SetCellText where that runs handlers -> the translated
// formulas through SetCellText, in the sweep's order -> the cached values compared.
#include <orcus/format_detection.hpp>
#include <orcus/orcus_import_ods.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <orcus/exception.hpp>

#include <QDate>
#include <QtEndian>

#include <cctype>
#include <charconv>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <deque>
#include <exception>
#include <future>
#include <thread>

#include "calcora/grid/formula_detail.h"
#include "calcora/grid/grid_p.h"
#include "calcora/grid/sheet_file_p.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora::sheet_file {

namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;
using ss::col_t;
using ss::row_t;

// A cell as the file gives it. Texts and formulas are kept in the sheet's list of
// texts (a shared string in the file's own list), so that a million cells take little
// more than their numbers.
struct TImportedCell {
  row_t row = 0;
  col_t col = 0;
  enum Kind : std::uint8_t { Number, Text, Bool, DateTime, Formula } kind = Number;
  enum Result : std::uint8_t { NoResult, NumberResult, TextResult, BoolResult } result = NoResult;
  bool sharedText = false;  // text indexes the shared strings, else the sheet's texts
  std::uint32_t text = kNoText;     // a text, a formula's text result
  std::uint32_t formula = kNoText;  // the spreadsheet's, without "=", references plain
  double number = 0;                // a value, a formula's number result, a time's second
  int year = 0;
  std::int8_t month = 0, day = 0, hour = 0, minute = 0;
  std::size_t xf = 0;
  static constexpr std::uint32_t kNoText = ~std::uint32_t{0};
};

struct TImportedSheet {
  // Ordered by row, then column: the files give their cells so, and a cell given
  // again (its format and its value apart) is found by a search.
  std::deque<TImportedCell> cells;
  std::vector<std::string> texts;
  std::map<col_t, int> widths;  // pixels
  std::map<row_t, int> heights;
  std::set<col_t> hiddenCols;
  std::set<row_t> hiddenRows;

  TImportedCell& At(row_t row, col_t col) {
    const auto before = [](const TImportedCell& cell, std::pair<row_t, col_t> at) {
      return std::pair{cell.row, cell.col} < at;
    };
    if (cells.empty() || before(cells.back(), {row, col})) {
      TImportedCell& cell = cells.emplace_back();
      cell.row = row, cell.col = col;
      return cell;
    }
    if (cells.back().row == row && cells.back().col == col) return cells.back();
    const auto at = std::lower_bound(cells.begin(), cells.end(), std::pair{row, col}, before);
    if (at != cells.end() && at->row == row && at->col == col) return *at;
    TImportedCell& cell = *cells.insert(at, TImportedCell{});
    cell.row = row, cell.col = col;
    return cell;
  }
  std::uint32_t AddText(std::string_view text) {
    texts.emplace_back(text);
    return static_cast<std::uint32_t>(texts.size() - 1);
  }
};

struct TXf {
  std::size_t numberFormat = 0;
  ss::hor_alignment_t align = ss::hor_alignment_t::unknown;
};

int Pixels(double value, orcus::length_unit_t unit) {
  double px = value;
  switch (unit) {
    case orcus::length_unit_t::centimeter: px = value * 96 / 2.54; break;
    case orcus::length_unit_t::millimeter: px = value * 96 / 25.4; break;
    case orcus::length_unit_t::xlsx_column_digit: px = std::trunc(value * 7 + 5); break;
    case orcus::length_unit_t::inch: px = value * 96; break;
    case orcus::length_unit_t::point: px = value * 96 / 72; break;
    case orcus::length_unit_t::twip: px = value * 96 / 1440; break;
    default: break;
  }
  return static_cast<int>(std::lround(std::clamp(px, 0.0, 32767.0)));
}

// ODF formulas ("of:=[.A1]*SUM([.A1:.B2])") in the spreadsheet's plain notation.
std::string PlainFormula(ss::formula_grammar_t grammar, std::string_view formula) {
  std::string s(formula);
  if (grammar != ss::formula_grammar_t::ods) return s;
  if (s.rfind("of:", 0) == 0) s.erase(0, 3);
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == '[' || ch == ']')) continue;
    if (!quoted && ch == '.' && (i == 0 || s[i - 1] == '[' || s[i - 1] == ':')) continue;
    out += !quoted && ch == ';' ? ',' : ch;
  }
  return out;
}

class TSheetProperties : public iface::import_sheet_properties {
 public:
  explicit TSheetProperties(TImportedSheet& sheet) : FSheet(sheet) {}
  void set_column_width(col_t col, double width, orcus::length_unit_t unit) override {
    FSheet.widths[col] = Pixels(width, unit);
  }
  void set_column_hidden(col_t col, bool hidden) override {
    if (hidden) FSheet.hiddenCols.insert(col);
  }
  void set_row_height(row_t row, double height, orcus::length_unit_t unit) override {
    FSheet.heights[row] = Pixels(height, unit);
  }
  void set_row_hidden(row_t row, bool hidden) override {
    if (hidden) FSheet.hiddenRows.insert(row);
  }
  void set_merge_cell_range(const ss::range_t&) override {}

 private:
  TImportedSheet& FSheet;
};

class TFormula : public iface::import_formula {
 public:
  explicit TFormula(TImportedSheet& sheet) : FSheet(sheet) {}
  void set_position(row_t row, col_t col) override {
    FCell = {};
    FCell.kind = TImportedCell::Formula;
    FCell.row = row;
    FCell.col = col;
  }
  void set_formula(ss::formula_grammar_t grammar, std::string_view formula) override {
    FCell.formula = FSheet.AddText(PlainFormula(grammar, formula));
  }
  void set_shared_formula_index(std::size_t) override {}
  void set_result_string(std::string_view value) override {
    FCell.result = TImportedCell::TextResult;
    FCell.text = FSheet.AddText(value);
    FCell.sharedText = false;
  }
  void set_result_value(double value) override {
    FCell.result = TImportedCell::NumberResult;
    FCell.number = value;
  }
  void set_result_bool(bool value) override {
    FCell.result = TImportedCell::BoolResult;
    FCell.number = value ? 1 : 0;
  }
  void set_result_empty() override {}
  void commit() override {
    TImportedCell& cell = FSheet.At(FCell.row, FCell.col);
    const std::size_t xf = cell.xf;
    cell = FCell;
    cell.xf = xf;
  }

 private:
  TImportedSheet& FSheet;
  TImportedCell FCell;
};

class TSheet : public iface::import_sheet {
 public:
  explicit TSheet(TImportedSheet& sheet) : FSheet(sheet), FProperties(sheet), FFormula(sheet) {}
  iface::import_sheet_properties* get_sheet_properties() override { return &FProperties; }
  iface::import_formula* get_formula() override { return &FFormula; }
  void set_auto(row_t row, col_t col, std::string_view s) override {
    Text(row, col, FSheet.AddText(s), false);
  }
  void set_string(row_t row, col_t col, ss::string_id_t index) override {
    Text(row, col, static_cast<std::uint32_t>(index), true);
  }
  void set_value(row_t row, col_t col, double value) override {
    TImportedCell& cell = FSheet.At(row, col);
    cell.kind = TImportedCell::Number;
    cell.number = value;
  }
  void set_bool(row_t row, col_t col, bool value) override {
    TImportedCell& cell = FSheet.At(row, col);
    cell.kind = TImportedCell::Bool;
    cell.number = value ? 1 : 0;
  }
  void set_date_time(row_t row, col_t col, int year, int month, int day, int hour, int minute,
                     double second) override {
    TImportedCell& cell = FSheet.At(row, col);
    cell.kind = TImportedCell::DateTime;
    const auto small = [](int v) { return static_cast<std::int8_t>(std::clamp(v, -128, 127)); };
    cell.year = year, cell.month = small(month), cell.day = small(day), cell.hour = small(hour),
    cell.minute = small(minute);
    cell.number = second;
  }
  void set_format(row_t row, col_t col, std::size_t xf) override { FSheet.At(row, col).xf = xf; }
  void set_format(row_t, col_t, row_t, col_t, std::size_t) override {}
  void fill_down_cells(row_t, col_t, row_t) override {}
  ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

 private:
  void Text(row_t row, col_t col, std::uint32_t text, bool shared) {
    TImportedCell& cell = FSheet.At(row, col);
    cell.kind = TImportedCell::Text;
    cell.text = text;
    cell.sharedText = shared;
  }
  TImportedSheet& FSheet;
  TSheetProperties FProperties;
  TFormula FFormula;
};

class TStrings : public iface::import_shared_strings {
 public:
  std::vector<std::string> list;
  std::size_t append(std::string_view s) override {
    list.emplace_back(s);
    return list.size() - 1;
  }
  std::size_t add(std::string_view s) override { return append(s); }
  void set_segment_font(std::size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { FSegments += s; }
  std::size_t commit_segments() override {
    const std::size_t index = append(FSegments);
    FSegments.clear();
    return index;
  }

 private:
  std::string FSegments;
};

// Only the number formats and the horizontal alignment of the cell formats are kept.
class TStyles : public iface::import_styles {
 public:
  std::map<std::size_t, std::string> numberFormats;  // by identifier
  std::vector<TXf> xfs;

  void set_font_count(std::size_t) override {}
  void set_font_bold(bool) override {}
  void set_font_italic(bool) override {}
  void set_font_name(std::string_view) override {}
  void set_font_size(double) override {}
  void set_font_underline(ss::underline_t) override {}
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  std::size_t commit_font() override { return FFonts++; }
  void set_fill_count(std::size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t) override {}
  void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  std::size_t commit_fill() override { return FFills++; }
  void set_border_count(std::size_t) override {}
  void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
  void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                        ss::color_elem_t) override {}
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  std::size_t commit_border() override { return FBorders++; }
  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool) override {}
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool) override {}
  std::size_t commit_cell_protection() override { return FProtections++; }
  void set_number_format_count(std::size_t) override {}
  void set_number_format_identifier(std::size_t id) override { FNumberId = id; }
  void set_number_format_code(std::string_view s) override { FNumberCode = std::string(s); }
  std::size_t commit_number_format() override {
    // ODS numbers its formats in order; XLSX gives identifiers.
    const std::size_t id = FNumberId ? *FNumberId : FNumberCount;
    numberFormats[id] = FNumberCode;
    ++FNumberCount;
    FNumberId.reset();
    FNumberCode.clear();
    return id;
  }
  void set_cell_xf_count(std::size_t) override {}
  void set_cell_style_xf_count(std::size_t) override {}
  void set_dxf_count(std::size_t) override {}
  void set_xf_font(std::size_t) override {}
  void set_xf_fill(std::size_t) override {}
  void set_xf_border(std::size_t) override {}
  void set_xf_protection(std::size_t) override {}
  void set_xf_number_format(std::size_t index) override { FXf.numberFormat = index; }
  void set_xf_style_xf(std::size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t align) override { FXf.align = align; }
  void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
  std::size_t commit_cell_xf() override {
    xfs.push_back(FXf);
    FXf = {};
    return xfs.size() - 1;
  }
  std::size_t commit_cell_style_xf() override {
    FXf = {};
    return FStyleXfs++;
  }
  std::size_t commit_dxf() override {
    FXf = {};
    return FDxfs++;
  }
  void set_cell_style_count(std::size_t) override {}
  void set_cell_style_name(std::string_view) override {}
  void set_cell_style_xf(std::size_t) override {}
  void set_cell_style_builtin(std::size_t) override {}
  void set_cell_style_parent_name(std::string_view) override {}
  std::size_t commit_cell_style() override { return FCellStyles++; }

 private:
  std::size_t FFonts = 0, FFills = 0, FBorders = 0, FProtections = 0, FNumberCount = 0,
              FStyleXfs = 0, FDxfs = 0, FCellStyles = 0;
  std::optional<std::size_t> FNumberId;
  std::string FNumberCode;
  TXf FXf;
};

// A1 references ("A1", "$B$2", "Sheet1!C3") of the first sheet.
class TResolver : public iface::import_reference_resolver {
 public:
  ss::src_address_t resolve_address(std::string_view address) override {
    if (const std::size_t bang = address.rfind('!'); bang != std::string_view::npos) address.remove_prefix(bang + 1);
    std::int64_t col = 0, row = 0;
    std::size_t i = 0;
    if (i < address.size() && address[i] == '$') ++i;
    const std::size_t letters = i;
    for (; i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])); ++i)
      col = std::min<std::int64_t>(col * 26 + (UpCase(address[i]) - 'A' + 1), 1 << 20);
    if (i < address.size() && address[i] == '$') ++i;
    const std::size_t digits = i;
    for (; i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])); ++i)
      row = std::min<std::int64_t>(row * 10 + (address[i] - '0'), 1 << 24);
    if (i == letters || digits == i || i != address.size() || col == 0 || row == 0)
      throw orcus::general_error("not a cell reference: " + std::string(address));
    return {0, static_cast<row_t>(row - 1), static_cast<col_t>(col - 1)};
  }
  ss::src_range_t resolve_range(std::string_view range) override {
    const std::size_t colon = range.find(':');
    if (colon == std::string_view::npos) {
      const ss::src_address_t one = resolve_address(range);
      return {one, one};
    }
    return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
  }
};

// The first sheet only: the grid holds one.
class TFactory : public iface::import_factory {
 public:
  TImportedSheet sheet;
  TStrings strings;
  TStyles styles;

  iface::import_shared_strings* get_shared_strings() override { return &strings; }
  iface::import_styles* get_styles() override { return &styles; }
  iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &FResolver;
  }
  iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view) override {
    if (index != 0) return nullptr;
    FSheet = std::make_unique<TSheet>(sheet);
    return FSheet.get();
  }
  iface::import_sheet* get_sheet(std::string_view) override { return FSheet.get(); }
  iface::import_sheet* get_sheet(ss::sheet_t index) override { return index == 0 ? FSheet.get() : nullptr; }
  void finalize() override {}

 private:
  std::unique_ptr<TSheet> FSheet;
  TResolver FResolver;
};

// The sum of the uncompressed sizes a zip archive declares, from its central directory;
// nullopt when the directory cannot be found or declares sizes beyond 32 bits.
std::optional<std::int64_t> DeclaredUnpackedSize(const QByteArray& zip) {
  const auto* p = reinterpret_cast<const uchar*>(zip.constData());
  const qsizetype n = zip.size();
  if (n < 22) return std::nullopt;
  qsizetype end = -1;
  for (qsizetype i = n - 22; i >= 0 && i >= n - 22 - 65535; --i)
    if (qFromLittleEndian<quint32>(p + i) == 0x06054b50) {
      end = i;
      break;
    }
  if (end < 0) return std::nullopt;
  const quint16 entries = qFromLittleEndian<quint16>(p + end + 10);
  qsizetype at = qFromLittleEndian<quint32>(p + end + 16);
  std::int64_t total = 0;
  for (quint16 k = 0; k < entries; ++k) {
    if (at < 0 || at + 46 > n || qFromLittleEndian<quint32>(p + at) != 0x02014b50) return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(p + at + 24);
    if (size == 0xFFFFFFFF) return std::nullopt;
    total += size;
    at += 46 + qFromLittleEndian<quint16>(p + at + 28) + qFromLittleEndian<quint16>(p + at + 30) +
          qFromLittleEndian<quint16>(p + at + 32);
  }
  return total;
}

// The spreadsheet's number format as the grid's, where one maps.
std::optional<std::pair<TFloatFormat, std::int16_t>> GridFormat(const std::string& code) {
  if (code.empty() || code == "General" || code == "general") return std::pair{ffGeneral, std::int16_t{0}};
  const std::string first = code.substr(0, code.find(';'));
  const auto decimalsAfter = [&](std::size_t point) {
    std::int16_t d = 0;
    if (point != std::string::npos)
      for (std::size_t i = point + 1; i < first.size() && first[i] == '0'; ++i) ++d;
    return d;
  };
  const std::size_t point = first.find('.');
  if (first.find_first_of("Ee") != std::string::npos) {
    const std::size_t e = first.find_first_of("Ee");
    const auto digits = static_cast<std::int16_t>(std::count(first.begin() + static_cast<long>(e), first.end(), '0'));
    return std::pair{ffExponent, digits};
  }
  if (first.find_first_of("$\xE2\x82\xAC\xC2\xA3") != std::string::npos || first.find("[$") != std::string::npos)
    return std::pair{ffCurrency, decimalsAfter(point)};
  if (first.find("#,##0") != std::string::npos) return std::pair{ffNumber, decimalsAfter(point)};
  if (first.rfind("0", 0) == 0 && first.find_first_not_of("0.") == std::string::npos)
    return std::pair{ffFixed, decimalsAfter(point)};
  return std::nullopt;
}

// Whether a number format shows a date (or a time): its letters outside quotes and
// brackets.
enum class TDateKind : std::uint8_t { None, Date, Time };
TDateKind DateKindOf(const std::string& code) {
  bool quoted = false, bracket = false, date = false, time = false;
  for (char ch : code.substr(0, code.find(';'))) {
    if (ch == '"') quoted = !quoted;
    else if (!quoted && ch == '[') bracket = true;
    else if (!quoted && ch == ']') bracket = false;
    else if (!quoted && !bracket) {
      const char c = LoCase(ch);
      if (c == 'y' || c == 'd') date = true;
      if (c == 'h' || c == 's') time = true;
    }
  }
  return date ? TDateKind::Date : time ? TDateKind::Time : TDateKind::None;
}

// A number as an entry the grid reads back as the same number.
std::string NumberEntry(double v) {
  // 15 significant digits, as "%.15g" writes them, without a stream's set-up per number.
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
  std::string s(digits, written.ptr);
  const std::string& dec = Settings().DecimalSeparator;
  if (const std::size_t at = s.find('.'); at != std::string::npos) s.replace(at, 1, dec);
  return s;
}

std::string DateEntry(int year, int month, int day) {
  const FormatSettings& s = Settings();
  const std::string y = std::to_string(year), m = std::to_string(month), d = std::to_string(day);
  const std::string& sep = s.DateSeparator;
  switch (s.ShortDateOrder) {
    case TDateOrder::DMY: return d + sep + m + sep + y;
    case TDateOrder::YMD: return y + sep + m + sep + d;
    default: return m + sep + d + sep + y;
  }
}

std::string TimeEntry(int hour, int minute, double second) {
  const std::string& sep = Settings().TimeSeparator;
  return std::to_string(hour) + sep + std::to_string(minute) + sep +
         std::to_string(static_cast<int>(std::lround(second)));
}

std::string CellName(Longint c, Longint r) {
  std::string letters;
  for (Longint n = c + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters + std::to_string(r + 1);
}

// What a cell format of the file means to the grid, worked out once for each format.
struct TLook {
  std::optional<std::pair<TFloatFormat, std::int16_t>> format;
  TAlignment alignment = taLeftJustify;
  bool aligned = false;
  TDateKind dateKind = TDateKind::None;
};

std::vector<TLook> LooksOf(const TStyles& styles) {
  std::vector<TLook> looks;
  looks.reserve(styles.xfs.size());
  for (const TXf& xf : styles.xfs) {
    TLook& look = looks.emplace_back();
    const auto code = styles.numberFormats.find(xf.numberFormat);
    const std::string text = code != styles.numberFormats.end() ? code->second : std::string();
    look.dateKind = DateKindOf(text);
    if (look.dateKind == TDateKind::None) look.format = GridFormat(text);
    look.aligned = xf.align == ss::hor_alignment_t::left || xf.align == ss::hor_alignment_t::right ||
                   xf.align == ss::hor_alignment_t::center;
    look.alignment = xf.align == ss::hor_alignment_t::right    ? taRightJustify
                     : xf.align == ss::hor_alignment_t::center ? taCenter
                                                               : taLeftJustify;
  }
  return looks;
}

// What one cell is entered as: its type (ctnone: the record's own) and its entry.
struct TEntry {
  Tctype type = ctnone;
  std::string text;
  bool formula = false;          // a translated formula, computed once the values are in
  bool asValue = false;          // a formula outside the grid's language, read as its value
  std::optional<double> cached;  // a translated formula's value in the file
};

TEntry EntryOf(const TImportedCell& cell, TDateKind dateKind, const TImportedSheet& sheet,
               const std::vector<std::string>& shared) {
  static const std::string none;
  const auto text = [&](std::uint32_t index, bool isShared) -> const std::string& {
    const std::vector<std::string>& list = isShared ? shared : sheet.texts;
    return index < list.size() ? list[index] : none;
  };
  TEntry e;
  switch (cell.kind) {
    case TImportedCell::Number:
      if (dateKind != TDateKind::None && cell.number >= 0 && cell.number < 3e6) {
        // A serial date: days since 1899-12-30, the day's fraction its time.
        const QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(cell.number)));
        const double seconds = std::round((cell.number - std::floor(cell.number)) * 86400);
        if (dateKind == TDateKind::Date) {
          e.type = ctdate, e.text = DateEntry(day.year(), day.month(), day.day());
        } else {
          const int s = static_cast<int>(seconds) % 86400;
          e.type = cttime, e.text = TimeEntry(s / 3600, s / 60 % 60, s % 60);
        }
      } else {
        e.text = NumberEntry(cell.number);
      }
      break;
    case TImportedCell::Text: e.type = cttext, e.text = text(cell.text, cell.sharedText); break;
    case TImportedCell::Bool: e.type = cttext, e.text = cell.number != 0 ? "TRUE" : "FALSE"; break;
    case TImportedCell::DateTime:
      if (cell.year > 1899 || (cell.year == 1899 && cell.month == 12 && cell.day > 30)) {
        e.type = ctdate, e.text = DateEntry(cell.year, cell.month, cell.day);
      } else {
        e.type = cttime, e.text = TimeEntry(cell.hour, cell.minute, cell.number);
      }
      break;
    case TImportedCell::Formula: {
      std::optional<std::string> ours = FromSpreadsheetFormula(text(cell.formula, false));
      if (ours) {
        if (ours->rfind("@date(", 0) == 0) e.type = ctdate;
        if (ours->rfind("@time(", 0) == 0) e.type = cttime;
        e.text = std::move(*ours);
        e.formula = true;
        if (cell.result == TImportedCell::NumberResult) e.cached = cell.number;
      } else {
        e.asValue = true;
        if (cell.result == TImportedCell::TextResult) e.type = cttext, e.text = text(cell.text, cell.sharedText);
        else if (cell.result == TImportedCell::BoolResult) e.type = cttext, e.text = cell.number != 0 ? "TRUE" : "FALSE";
        else if (cell.result == TImportedCell::NumberResult) e.text = NumberEntry(cell.number);
      }
      break;
    }
  }
  return e;
}

// A plain number entered in a formula cell of `format` and `decimals`, as SetCellText
// computes it: `plain`, its text without the format's separators (the cell's entry),
// and `shown`, its value as the cell shows it. False for an entry that is no plain
// number or whose number lies beyond the real range (SetCellText raises that).
// `scratch` lends FormatValue its format.
bool ComputeNumber(const std::string& text, TFloatFormat format, std::int16_t decimals, bool showZeros,
                   TCell& scratch, std::string& plain, std::string& shown) {
  if (text.empty() || text[0] == '=' || text[0] == '@') return false;
  plain = StripNumberFormat(text, format);
  Extended number = 0;
  if (plain.empty() || !TryStrToFloat(plain, number)) return false;
  Real value;
  try {
    value = Real(number);
  } catch (const std::exception&) {
    return false;
  }
  scratch.Format = format;
  scratch.Decimals = decimals;
  if (!showZeros && value == Real()) shown.clear();
  else shown = formula_detail::FormatValue(scratch, value);
  return true;
}

// The entry put into its record as SetCellText computes it, where that runs no handler
// and reads no other cell: a plain number in a formula cell, a text in a text cell, a
// date or time its cell's type reads. False, with nothing written, for any other,
// which SetCellText then enters.
bool PutComputed(TCalcora& grid, TCell& cell, Longint c, Longint r, const std::string& text) {
  switch (cell.CellType) {
    case cttext:
      cell.Formula = text;
      cell.CellValue = text;
      break;
    case ctdate:
    case cttime: {
      const bool isDate = cell.CellType == ctdate;
      TDate date;
      TTime time;
      if (isDate ? !TryStrToDate(text, date) : !TryStrToTime(text, time)) return false;
      std::string shown = isDate ? TCalcora::EvalDate(text) : TCalcora::EvalTime(text);
      CutTextInPlace(shown);
      if (shown.empty()) return false;
      cell.Formula = text;
      cell.CellValue = std::move(shown);
      break;
    }
    case ctformula: {
      TCell scratch;
      std::string plain, shown;
      if (!ComputeNumber(text, cell.Format, cell.Decimals, grid.ShowZeros(), scratch, plain, shown)) return false;
      cell.Formula = std::move(plain);
      cell.CellValue = std::move(shown);
      break;
    }
    default:
      return false;
  }
  cell.Modified = false;
  grid.SetCells(c, r, cell.CellValue);
  return true;
}

// A cell's entry, and for a plain number what SetCellText makes of it in a formula
// cell of the format the cell is expected to have, worked out for all cells at once
// before the records are written.
struct TPrepared {
  TEntry entry;
  bool cut = false;     // its text was longer than the grid keeps
  bool number = false;  // plain and shown hold the number's computation
  TFloatFormat format = ffGeneral;
  std::int16_t decimals = 0;
  std::string plain, shown;
};

// The number of pieces InPieces cuts `count` into: one for each few ten thousand,
// at most a few (the machine is the user's).
std::size_t PieceCount(std::size_t count) {
  constexpr std::size_t kPerPiece = std::size_t{1} << 16, kMaxPieces = 4;
  return std::clamp<std::size_t>(count / kPerPiece, 1,
                                 std::min<std::size_t>(kMaxPieces, std::max(1u, std::thread::hardware_concurrency())));
}

// Runs part(piece, begin, end) for each of `pieces` even pieces of 0..count, on threads
// of their own at once (the caller's among them); the first failure of a piece leaves
// here once every piece is done. A thread that cannot be started leaves its piece to
// the caller.
void InPieces(std::size_t count, std::size_t pieces,
              const std::function<void(std::size_t, std::size_t, std::size_t)>& part) {
  std::vector<std::exception_ptr> failures(pieces);
  const auto run = [&](std::size_t t) {
    try {
      part(t, count * t / pieces, count * (t + 1) / pieces);
    } catch (...) {
      failures[t] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> helpers;
    std::vector<std::size_t> mine{0};
    for (std::size_t t = 1; t < pieces; ++t) {
      try {
        helpers.emplace_back(run, t);
      } catch (const std::system_error&) {
        mine.push_back(t);
      }
    }
    for (std::size_t t : mine) run(t);
  }
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

bool theEntriesOneByOne = false;

}  // namespace

void SetPackedEntriesOneByOne(bool on) { theEntriesOneByOne = on; }

void LoadPacked(TCalcora& grid, const QByteArray& bytes, TFileFormat format, const QString& name,
                TFileReport& report) {
  const char* wanted = format == TFileFormat::Xlsx ? "XLSX" : "ODS";
  if (!bytes.startsWith("PK\x03\x04")) throw ReadError(name, std::string("not an ") + wanted + " file (not a zip archive)");
  const std::optional<std::int64_t> unpacked = DeclaredUnpackedSize(bytes);
  if (!unpacked) throw ReadError(name, std::string("not a readable ") + wanted + " file (its zip directory is broken)");
  if (*unpacked > MaxUnpackedBytes)
    throw ReadError(name, "it unpacks to " + std::to_string(*unpacked >> 20) + " MiB, more than the " +
                              std::to_string(MaxUnpackedBytes >> 20) + " MiB a sheet file may hold");
  const auto* blob = reinterpret_cast<const unsigned char*>(bytes.constData());
  orcus::format_t detected = orcus::format_t::unknown;
  try {
    detected = orcus::detect(blob, static_cast<std::size_t>(bytes.size()));
  } catch (const std::exception& e) {
    throw ReadError(name, std::string("not a readable ") + wanted + " file (" + e.what() + ")");
  }
  const orcus::format_t expected = format == TFileFormat::Xlsx ? orcus::format_t::xlsx : orcus::format_t::ods;
  if (detected != expected)
    throw ReadError(name, std::string("not an ") + wanted + " file" +
                              (detected == orcus::format_t::xlsx  ? " (it is an XLSX file)"
                               : detected == orcus::format_t::ods ? " (it is an ODS file)"
                                                                  : ""));
  TFactory factory;
  const auto read = [&] {
    try {
      std::unique_ptr<orcus::iface::import_filter> filter;
      if (format == TFileFormat::Xlsx) filter = std::make_unique<orcus::orcus_xlsx>(&factory);
      else filter = std::make_unique<orcus::orcus_ods>(&factory);
      filter->read_stream(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception& e) {
      throw ReadError(name, std::string("not a readable ") + wanted + " file (" + e.what() + ")");
    }
  };
  // The grid's own copy, to put back should the load fail, is taken while the file is
  // read on a thread of its own: reading touches nothing of the grid, and nothing
  // changes the grid meanwhile.
  TSheetImage before;
  std::future<void> reading;
  try {
    reading = std::async(std::launch::async, read);
  } catch (const std::system_error&) {
  }
  if (reading.valid()) {
    before = Capture(grid);
    reading.get();
  } else {
    read();
    before = Capture(grid);
  }

  const TImportedSheet& sheet = factory.sheet;
  std::int64_t rows = sheet.cells.empty() ? 0 : std::int64_t{sheet.cells.back().row} + 1, cols = 0;
  for (const TImportedCell& cell : sheet.cells) cols = std::max<std::int64_t>(cols, std::int64_t{cell.col} + 1);
  const std::int64_t needCols = std::max<std::int64_t>(grid.ColCount(), grid.FixedCols() + cols);
  const std::int64_t needRows = std::max<std::int64_t>(grid.RowCount(), grid.FixedRows() + rows);
  if (needCols > std::numeric_limits<Longint>::max() || needRows > std::numeric_limits<Longint>::max() ||
      needCols * needRows > TCalcora::MaxCellCount())
    throw ReadError(name, "a sheet of " + std::to_string(needCols) + " columns by " + std::to_string(needRows) +
                              " rows is larger than the grid can hold");
  const std::vector<TLook> looks = LooksOf(factory.styles);

  PutEntries(grid, before, static_cast<Longint>(needCols), static_cast<Longint>(needRows), name, [&] {
    TCalcoraPrivate& d = TCalcoraPrivate::Of(grid);
    const Longint fixedCols = grid.FixedCols(), fixedRows = grid.FixedRows();
    const TLook plain;
    std::int64_t cut = 0, asValues = 0;
    std::string asValueNames;
    // The translated formulas, computed once every value is in (so that one reading a
    // cell after it reads that cell's value), in the order a sweep computes them.
    struct TFormulaEntry {
      Longint c, r;
      std::string text;
      std::optional<double> cached;
      bool dated;
    };
    std::vector<TFormulaEntry> formulas;
    // The cells' entries and the numbers' texts are worked out at once, for records of
    // the format and type each is expected to have: its file's format, else what a
    // record made now gets.
    const TCell made = d.CellList.Unmade(fixedCols, fixedRows);
    const bool showZeros = grid.ShowZeros();
    // In pieces, each made by the thread that fills it.
    const std::size_t pieces = PieceCount(sheet.cells.size());
    std::vector<std::vector<TPrepared>> prepared(pieces);
    InPieces(sheet.cells.size(), pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
      TCell scratch;
      prepared[piece].resize(end - begin);
      for (std::size_t i = begin; i < end; ++i) {
        const TImportedCell& cell = sheet.cells[i];
        const TLook& look = cell.xf < looks.size() ? looks[cell.xf] : plain;
        TPrepared& p = prepared[piece][i - begin];
        p.entry = EntryOf(cell, look.dateKind, sheet, factory.strings.list);
        std::string& text = p.entry.text;
        if (CutLength(text) != text.size()) {
          CutTextInPlace(text);
          p.cut = true;
        }
        p.format = look.format ? look.format->first : made.Format;
        p.decimals = look.format ? look.format->second : made.Decimals;
        const Tctype type = p.entry.type != ctnone ? p.entry.type : made.CellType;
        if (theEntriesOneByOne || p.entry.formula || type != ctformula) continue;
        p.number = ComputeNumber(text, p.format, p.decimals, showZeros, scratch, p.plain, p.shown);
      }
    });
    // A handler run by an entry may change what the computations read (the settings,
    // ShowZeros): from then on each cell is computed as it is written.
    bool handlersMayHaveRun = false;
    for (std::size_t i = 0, piece = 0, first = 0; i < sheet.cells.size(); ++i) {
      while (i - first == prepared[piece].size()) first += prepared[piece++].size();
      const TImportedCell& cell = sheet.cells[i];
      TPrepared& p = prepared[piece][i - first];
      TEntry& e = p.entry;
      const Longint c = fixedCols + static_cast<Longint>(cell.col);
      const Longint r = fixedRows + static_cast<Longint>(cell.row);
      const TLook& look = cell.xf < looks.size() ? looks[cell.xf] : plain;
      if (e.asValue && asValues++ < 3)
        asValueNames += (asValueNames.empty() ? "" : ", ") + CellName(cell.col, cell.row);
      if (p.cut) ++cut;
      if (theEntriesOneByOne) {
        // Each cell through the grid's own operations, as a program would enter it.
        if (look.format) grid.SetCellFormat(c, r, look.format->first, look.format->second);
        if (look.aligned) grid.SetCellAlignment(c, r, look.alignment);
        if (e.type != ctnone) grid.SetCellType(c, r, e.type);
        if (!e.text.empty()) grid.SetCellText(c, r, e.text);
        if (e.formula && e.cached) formulas.push_back({c, r, {}, e.cached, e.type == ctdate || e.type == cttime});
        continue;
      }
      // A design-mode grid holds no records and takes no entries.
      TCell* record = d.CellInGrid(c, r);
      if (record == nullptr) continue;
      d.TouchCell(c, r);
      if (look.format) {
        record->Format = look.format->first;
        record->Decimals = look.format->second;
      }
      if (look.aligned) record->Alignment = look.alignment;
      if (e.type != ctnone) record->CellType = e.type;
      if (e.text.empty()) continue;
      if (e.formula) {
        formulas.push_back({c, r, std::move(e.text), e.cached, e.type == ctdate || e.type == cttime});
        continue;
      }
      if (p.number && !handlersMayHaveRun && record->CellType == ctformula && record->Format == p.format &&
          record->Decimals == p.decimals) {
        record->Formula = std::move(p.plain);
        record->CellValue = std::move(p.shown);
        record->Modified = false;
        grid.SetCells(c, r, record->CellValue);
      } else if (!PutComputed(grid, *record, c, r, e.text)) {
        grid.SetCellText(c, r, e.text);
        handlersMayHaveRun = true;
      }
    }
    if (!theEntriesOneByOne) {
      if (grid.CalcOrder() == coCols)
        std::stable_sort(formulas.begin(), formulas.end(), [](const TFormulaEntry& a, const TFormulaEntry& b) {
          return a.c < b.c;
        });
      for (const TFormulaEntry& f : formulas) grid.SetCellText(f.c, f.r, f.text);
      grid.Invalidate();
    }
    report.FormulasAsValues = asValues;
    report.TextsCut = cut;
    if (asValues > 0)
      report.Notes = std::to_string(asValues) + " formula(s) outside the grid's language were read as their values (" +
                     asValueNames + ")";
    if (cut > 0)
      report.Notes += std::string(report.Notes.empty() ? "" : "; ") + std::to_string(cut) +
                      " text(s) longer than 255 characters were cut";

    // A translated formula the grid computes otherwise (its own number rules) enters
    // the file's value instead.
    std::int64_t differing = 0;
    std::string differ;
    for (const TFormulaEntry& f : formulas) {
      if (!f.cached || f.dated) continue;
      const TCell* cell = grid.Cell(f.c, f.r);
      Extended mine = 0;
      const bool number = cell && TryStrToFloat(StripNumberFormat(cell->CellValue, cell->Format), mine);
      if (number && std::fabs(static_cast<double>(mine) - *f.cached) <=
                        ShownTolerance(cell->Format, cell->Decimals, *f.cached))
        continue;
      grid.SetCellText(f.c, f.r, NumberEntry(*f.cached));
      if (differing++ < 3) differ += (differ.empty() ? "" : ", ") + CellName(f.c - fixedCols, f.r - fixedRows);
    }
    if (differing > 0) {
      report.FormulasAsValues += differing;
      report.Notes += std::string(report.Notes.empty() ? "" : "; ") + std::to_string(differing) +
                      " formula(s) the grid computes otherwise were read as their values (" + differ + ")";
    }
    for (const auto& [col, width] : sheet.widths)
      if (fixedCols + std::int64_t{col} < grid.ColCount()) grid.SetColWidths(fixedCols + static_cast<Longint>(col), width);
    for (const auto& [row, height] : sheet.heights)
      if (fixedRows + std::int64_t{row} < grid.RowCount()) grid.SetRowHeights(fixedRows + static_cast<Longint>(row), height);
    for (col_t col : sheet.hiddenCols)
      if (fixedCols + std::int64_t{col} < grid.ColCount()) grid.HideCol(fixedCols + static_cast<Longint>(col));
    for (row_t row : sheet.hiddenRows)
      if (fixedRows + std::int64_t{row} < grid.RowCount()) grid.HideRow(fixedRows + static_cast<Longint>(row));
  });
}

}  // namespace calcora::sheet_file
